// Library anchor: keeps the archive non-empty while the library grows.
