#include "tabulorix/formula/formula_expr.h"

#include <cstring>
#include <mutex>
#include <ostream>
#include <vector>

#include "tabulorix/formula/detail/children.h"
#include "tabulorix/formula/detail/small_stack.h"

namespace tabulorix::formula {

namespace detail {
namespace {

// Address and undefined-behaviour checks see every node as its own allocation.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainNodes = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPlainNodes = true;
#else
constexpr bool kPlainNodes = false;
#endif
#else
constexpr bool kPlainNodes = false;
#endif

// The node store. Nodes are carved from slabs of kSlabNodes and recycled through free lists:
// each thread keeps its own list and trades batches of kBatch with a shared one, so allocation
// and release take no lock in the common case. Slabs are kept for later trees; the peak number of
// live nodes bounds the memory held.
constexpr std::size_t kNodeBytes = sizeof(FormulaExpr);
constexpr std::size_t kSlabNodes = 1024;
constexpr std::size_t kBatch = 256;

struct FreeNode {
  FreeNode* next;
  // On the shared list, the first node of a batch links the next batch.
  FreeNode* next_batch;
};
static_assert(sizeof(FreeNode) <= kNodeBytes);

struct SharedStore {
  std::mutex mutex;
  FreeNode* batches = nullptr;
};

// Never destroyed: threads may return nodes during exit, after static objects are gone.
SharedStore& shared_store() {
  static SharedStore* store = new SharedStore;
  return *store;
}

// Puts a chain of free nodes on the shared list.
void give_back(FreeNode* first) {
  SharedStore& store = shared_store();
  std::lock_guard lock(store.mutex);
  first->next_batch = store.batches;
  store.batches = first;
}

// Trivially destructible, so it stays usable while a thread (or the process) shuts down.
struct ThreadCache {
  FreeNode* head;
  std::size_t count;
  NodeStoreUse use;

  void refill() {
    SharedStore& store = shared_store();
    {
      std::lock_guard lock(store.mutex);
      if (FreeNode* batch = store.batches) {
        store.batches = batch->next_batch;
        head = batch;
        count = 0;
        for (FreeNode* n = batch; n; n = n->next) ++count;
        return;
      }
    }
    auto* slab = static_cast<unsigned char*>(::operator new(kSlabNodes* kNodeBytes));
    use.slab_bytes += static_cast<std::int64_t>(kSlabNodes * kNodeBytes);
    for (std::size_t i = kSlabNodes; i-- > 0;) {
      auto* n = reinterpret_cast<FreeNode*>(slab + i * kNodeBytes);
      n->next = head;
      head = n;
    }
    count += kSlabNodes;
  }

  void* take() {
    if (!head) refill();
    FreeNode* n = head;
    head = n->next;
    --count;
    ++use.slots;
    return n;
  }

  void put(void* p) noexcept {
    --use.slots;
    auto* n = static_cast<FreeNode*>(p);
    n->next = head;
    head = n;
    if (++count < 2 * kBatch) return;
    // Keep kBatch; the rest goes to the shared list for other threads.
    FreeNode* last = head;
    for (std::size_t i = 1; i < kBatch; ++i) last = last->next;
    FreeNode* rest = last->next;
    last->next = nullptr;
    count = kBatch;
    give_back(rest);
  }
};

thread_local ThreadCache t_cache{};

// Hands a finished thread's free nodes to the others. Nodes freed on the thread after this ran
// stay with it (the process is ending, or the thread freed trees from its own exit code).
struct ThreadCacheFlush {
  ~ThreadCacheFlush() {
    if (t_cache.head) give_back(t_cache.head);
    t_cache.head = nullptr;
    t_cache.count = 0;
  }
};
thread_local ThreadCacheFlush t_flush;

}  // namespace

void* allocate_node() {
  if constexpr (kPlainNodes) return ::operator new(kNodeBytes);
  // Touching the flush object registers its destructor for this thread.
  (void)&t_flush;
  return t_cache.take();
}

void free_node(void* p) noexcept {
  if constexpr (kPlainNodes) {
    ::operator delete(p);
    return;
  }
  (void)&t_flush;
  t_cache.put(p);
}

NodeStoreUse node_store_use() noexcept {
  if constexpr (kPlainNodes) return {};
  return t_cache.use;
}

}  // namespace detail

namespace {
void destroy_node(FormulaExpr* p) noexcept {
  p->~FormulaExpr();
  detail::free_node(p);
}
}  // namespace

void ExprBox::free_tree() noexcept {
  FormulaExpr* p = std::exchange(p_, nullptr);
  if (!detail::has_children(*p)) {
    destroy_node(p);
    return;
  }
  // Detach every child before deleting its parent so no destructor ever recurses.
  detail::SmallStack<FormulaExpr*, 32> stack;
  stack.push(p);
  while (!stack.empty()) {
    FormulaExpr* n = stack.pop();
    detail::ChildCursor cur(*n);
    while (ExprBox* slot = cur.next()) {
      FormulaExpr* c = slot->release();
      if (!c) continue;
      // Leaves go at once; only nodes with children wait on the stack.
      if (detail::has_children(*c))
        stack.push(c);
      else
        destroy_node(c);
    }
    destroy_node(n);
  }
}

ExprList::ExprList(std::vector<ExprBox>&& v) {
  reserve(v.size());
  for (auto& box : v) push_back(std::move(box));
  v.clear();
}

// Short lists (most calls have a few arguments) fill one slot of the node store.
constexpr std::size_t kSlotListCapacity = (sizeof(FormulaExpr) - 8) / sizeof(ExprBox);

void ExprList::release() noexcept {
  if (!b_) return;
  ExprBox* items = b_->items();
  for (std::uint32_t i = 0; i < b_->size; ++i) items[i].~ExprBox();
  if (b_->capacity <= kSlotListCapacity)
    detail::free_node(b_);
  else
    ::operator delete(b_);
  b_ = nullptr;
}

void ExprList::reserve(std::size_t n) {
  if (n <= (b_ ? b_->capacity : 0)) return;
  Block* fresh;
  if (n <= kSlotListCapacity) {
    n = kSlotListCapacity;
    fresh = static_cast<Block*>(detail::allocate_node());
  } else {
    fresh = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(ExprBox)));
  }
  fresh->size = 0;
  fresh->capacity = static_cast<std::uint32_t>(n);
  if (b_) {
    ExprBox* from = b_->items();
    ExprBox* to = fresh->items();
    for (std::uint32_t i = 0; i < b_->size; ++i) new (to + i) ExprBox(std::move(from[i]));
    fresh->size = b_->size;
  }
  release();
  b_ = fresh;
}

void ExprList::resize(std::size_t n) {
  reserve(n);
  if (!b_) return;
  ExprBox* items = b_->items();
  for (std::size_t i = b_->size; i < n; ++i) new (items + i) ExprBox();
  for (std::size_t i = n; i < b_->size; ++i) items[i].~ExprBox();
  b_->size = static_cast<std::uint32_t>(n);
}

void ExprList::push_back(ExprBox&& box) {
  std::size_t n = size();
  if (n == (b_ ? b_->capacity : 0)) reserve(n < 2 ? 4 : n * 2);
  new (b_->items() + n) ExprBox(std::move(box));
  ++b_->size;
}

std::string_view binary_op_text(BinaryOp op) noexcept {
  static constexpr std::string_view kText[] = {"+", "-", "*",  "/",  "^", "&", "=", "<>",
                                               "<", ">", "<=", ">=", ":", ",", " "};
  return kText[static_cast<std::size_t>(op)];
}

int binary_op_strength(BinaryOp op) noexcept {
  static constexpr int kStrength[] = {30, 30, 40, 40, 50, 20, 10, 10, 10, 10, 10, 10, 90, 80, 85};
  return kStrength[static_cast<std::size_t>(op)];
}

std::string_view unary_op_text(UnaryOp op) noexcept {
  static constexpr std::string_view kText[] = {".:", ":.", ".:.", "-", "+", "%", "@", "#"};
  return kText[static_cast<std::size_t>(op)];
}

RefSheet RefSheet::one(std::string name) {
  RefSheet s;
  s.names_ = base::Arc<Names>::make(Names{Kind::One, std::move(name), {}});
  return s;
}

RefSheet RefSheet::range(std::string first, std::string last) {
  RefSheet s;
  s.names_ = base::Arc<Names>::make(Names{Kind::Range, std::move(first), std::move(last)});
  return s;
}

namespace {
const std::string& no_sheet_name() {
  static const std::string empty;
  return empty;
}
}  // namespace

const std::string& RefSheet::first() const noexcept {
  return names_ ? names_->first : no_sheet_name();
}

const std::string& RefSheet::last() const noexcept {
  return names_ && names_->kind == Kind::Range ? names_->last : no_sheet_name();
}

void FunctionName::init(std::string_view s) {
  if (s.size() < kTag) {
    std::memcpy(buf_, s.data(), s.size());
    buf_[kTag] = static_cast<char>(s.size());
    return;
  }
  char* p = new char[s.size()];
  std::memcpy(p, s.data(), s.size());
  const auto n = static_cast<std::uint32_t>(s.size());
  std::memcpy(buf_, &p, sizeof p);
  std::memcpy(buf_ + sizeof p, &n, sizeof n);
  buf_[kTag] = kHeap;
}

void FunctionName::release() noexcept {
  if (!on_heap()) return;
  char* p;
  std::memcpy(&p, buf_, sizeof p);
  delete[] p;
  buf_[kTag] = 0;
}

std::ostream& operator<<(std::ostream& os, const FunctionName& name) { return os << name.view(); }

bool operator==(const RefSheet& a, const RefSheet& b) noexcept {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case RefSheet::Kind::None:
      return true;
    case RefSheet::Kind::One:
      return a.first() == b.first();
    case RefSheet::Kind::Range:
      return a.first() == b.first() && a.last() == b.last();
  }
  return false;
}

bool operator==(const RefShape& a, const RefShape& b) noexcept {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case RefShape::Kind::Cell:
      return a.first == b.first;
    case RefShape::Kind::Area:
      return a.first == b.first && a.second == b.second;
    case RefShape::Kind::Rows:
      return a.first.row == b.first.row && a.first.row_abs == b.first.row_abs &&
             a.second.row == b.second.row && a.second.row_abs == b.second.row_abs;
    case RefShape::Kind::Columns:
      return a.first.col == b.first.col && a.first.col_abs == b.first.col_abs &&
             a.second.col == b.second.col && a.second.col_abs == b.second.col_abs;
  }
  return false;
}

FormulaExpr FormulaExpr::call(std::string name, std::vector<FormulaExpr> args) {
  CallNode c{std::move(name), {}};
  c.args.reserve(args.size());
  for (auto& a : args) c.args.push_back(ExprBox(std::move(a)));
  return c;
}

FormulaExpr make_binary(BinaryOp op, FormulaExpr left, FormulaExpr right) {
  if (op == BinaryOp::Range) {
    auto* l = left.get_if<RefNode>();
    auto* r = right.get_if<RefNode>();
    if (l && r && l->shape.kind == RefShape::Kind::Cell && r->shape.kind == RefShape::Kind::Cell &&
        r->sheet.kind() == RefSheet::Kind::None) {
      return RefNode{std::move(l->sheet), RefShape::area(l->shape.first, r->shape.first)};
    }
  }
  return FormulaExpr::binary(op, std::move(left), std::move(right));
}

}  // namespace tabulorix::formula
