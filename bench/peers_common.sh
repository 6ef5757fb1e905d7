# Shared by the bench/*_peers.sh scripts, which set `work` (a scratch folder) before sourcing it
# and may set `name_width` (the printed name column, 12 by default).

# Runs a command, prints "name seconds peak-KB" and keeps both for the medians.
declare -A secs kb
measure() {
  local name=$1
  shift
  local log="$work/$name.time"
  /usr/bin/time -f "%e %M" -o "$log" "$@" >/dev/null 2>"$work/$name.err" || {
    echo "$name: failed (see $work/$name.err)"
    return 0
  }
  read -r s k <"$log"
  secs[$name]="${secs[$name]:-} $s"
  kb[$name]="${kb[$name]:-} $k"
  printf "%-${name_width:-12}s %8.2f s %10d KB\n" "$name" "$s" "$k"
}

median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
