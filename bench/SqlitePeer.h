// SQLite as the benchmarks' peer: a statement prepared or run or the program
// ended, and
// a database opened tuned the way a user tunes it for bulk work
// (synchronous=OFF, journal in memory, a page cache of the given size).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Runs sql; an error ends the program with status 1.
inline void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    sqlite3_free(err);
    std::exit(1);
  }
}

inline void Tune(sqlite3* db, uint32_t cacheBytes) {
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "PRAGMA journal_mode=MEMORY");
  Exec(db, ("PRAGMA cache_size=-" + std::to_string(cacheBytes / 1024)).c_str());
}

// A statement prepared; an error ends the program with status 1.
inline sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  return q;
}

// Runs a statement that returns no row and resets it; an error ends the
// program with status 1.
inline void Done(sqlite3* db, sqlite3_stmt* q) {
  if (sqlite3_step(q) != SQLITE_DONE) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  sqlite3_reset(q);
}

// The database at path, opened; tuned when asked. A failure ends the
// program with status 1.
inline sqlite3* OpenPeer(const std::string& path, bool tuned,
                         uint32_t cacheBytes) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  if (tuned) Tune(db, cacheBytes);
  return db;
}
