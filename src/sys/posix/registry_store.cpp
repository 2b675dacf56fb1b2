// The SQLite registry store: opening and checking the database, and the key and value
// operations as single statements or single transactions.
#include "sys/posix/registry_store.h"
#include "sys/posix/state_folder.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "sys/codepage.h"
#include "sys/last_error.h"
#include "sys/path_rules.h"

namespace nox::sys::posix {
namespace {

// Keeps a registry tree in two SQLite tables, one for keys and one for values, behind a single
// connection guarded by g_mutex. Database opens and checks the file on first use, and g_state
// remembers the outcome until ReopenRegistryStore. Reads by KeyId go through Read, and changes go
// through Write, which wraps its body in a WriteTransaction. Both hold the mutex while the body
// runs, so a body must not call a Store function. Broken registry rules are reported through Fail,
// database trouble through StoreFailure.
constexpr int kApplicationId = 0x4E585247;  // marks a database as ours
// Only an exact match is accepted. Raising this number alone makes existing stores count as "not a
// registry store", because their nonzero marks also rule out creating the schema afresh.
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;       // other processes hold write locks only briefly
constexpr std::uint32_t kKeyDeleted = 1018;  // ERROR_KEY_DELETED

// The unique index allows one child per folded name under a parent and serves the lookup in
// FindChild. The root rows have a NULL parent, which no "parent = ?" matches, so they are reached
// only by id; those ids must agree with RootId.
constexpr const char* kSchema =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"  // ids are never reused, so a stale handle finds nothing
    " parent INTEGER REFERENCES keys(id),"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL);"
    "CREATE UNIQUE INDEX keys_by_name ON keys(parent, folded);"
    "CREATE TABLE key_values("
    " key INTEGER NOT NULL REFERENCES keys(id),"
    " name TEXT NOT NULL,"
    " folded TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, folded));"
    "INSERT INTO keys(id, parent, name, folded) VALUES"
    " (1, NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'),"
    " (2, NULL, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (3, NULL, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),"
    " (4, NULL, 'HKEY_USERS', 'HKEY_USERS');";

// kBad is as lasting as kReady: a store that failed once is not tried again until
// ReopenRegistryStore sets kClosed.
enum class StoreState { kClosed, kReady, kBad };

std::mutex g_mutex;
sqlite3* g_db = nullptr;
StoreState g_state = StoreState::kClosed;

// The enumerator with value 0 is row 1, value 1 is row 2, and so on. Reordering RegistryRoot would
// silently point existing stores at the wrong trees.
KeyId RootId(RegistryRoot root) { return static_cast<KeyId>(root) + 1; }

Status Fail(std::uint32_t error) {
  SetLastError(error);
  return StatusFromWin32(error);
}

// A failure of the database itself rather than of the registry's rules.
Status StoreFailure(int sqlite_code) {
  // The low byte is the primary result code. An extended code such as SQLITE_BUSY_SNAPSHOT, 517,
  // gives 517 & 0xFF = 5, which is SQLITE_BUSY.
  switch (sqlite_code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: SetLastError(win32_error::kLockViolation); break;
    case SQLITE_FULL: SetLastError(win32_error::kDiskFull); break;
    case SQLITE_READONLY:
    case SQLITE_PERM: SetLastError(win32_error::kAccessDenied); break;
    case SQLITE_NOMEM: SetLastError(win32_error::kNotEnoughMemory); break;
    default: SetLastError(win32_error::kBadDatabase); break;
  }
  // The status is the general kFail, so the cause is found only in the last error.
  return kFail;
}

// The same folding must be used when a row is written and when it is looked up. The result is
// stored in the database, so a change to FoldCase could leave existing rows that no lookup finds.
std::string Folded(std::wstring_view name) {
  std::wstring folded(name);
  for (wchar_t& c : folded) c = FoldCase(c);
  return WideToUtf8(folded);
}

// One prepared statement; parameters are always bound, never spliced into the text.
class Statement {
 public:
  // A failed prepare is kept in code_ and comes out of Step, so callers check one result for the
  // whole chain. stmt_ is then null, which sqlite3_finalize accepts.
  Statement(sqlite3* db, const char* sql) { code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t v) {
    // The first error sticks: later binds are skipped and Step returns it. Indexes start at 1,
    // while the result columns in Int, Text and Blob start at 0.
    if (code_ == SQLITE_OK) code_ = sqlite3_bind_int64(stmt_, index, v);
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text. FindChild binds a temporary from Folded that is
    // gone before it calls Step.
    if (code_ == SQLITE_OK) code_ = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const std::vector<std::uint8_t>& data) {
    // A zero-length blob still binds as a blob, never as NULL.
    if (code_ == SQLITE_OK) code_ = sqlite3_bind_blob(stmt_, index, data.empty() ? "" : static_cast<const void*>(data.data()), static_cast<int>(data.size()), SQLITE_TRANSIENT);
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() {
    // ROW must pass, so that a loop can fetch the next row; a prepare, bind or earlier step error
    // is returned again without running anything.
    if (code_ != SQLITE_OK && code_ != SQLITE_ROW && code_ != SQLITE_DONE) return code_;
    code_ = sqlite3_step(stmt_);
    return code_;
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::wstring Text(int column) const {
    // Fetch the text before its length: the call may convert the column, and sqlite3_column_bytes
    // then gives the size of the converted UTF-8.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return Utf8ToWide(std::string_view(text ? text : "", sqlite3_column_bytes(stmt_, column)));
  }
  std::vector<std::uint8_t> Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns a null pointer for a zero-length blob, so an empty value comes back as an
    // empty vector.
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>{};
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int code_;
};

// A write transaction: BEGIN IMMEDIATE takes the write lock up front, so that two processes
// never both read and then fail to upgrade. Rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) { code_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); }
  ~WriteTransaction() {
    // If BEGIN failed there is nothing to roll back. After a failed COMMIT committed_ is still
    // false, so the changes are undone here and the connection is free for the next BEGIN.
    if (code_ == SQLITE_OK && !committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  int began() const { return code_; }
  int Commit() {
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    committed_ = rc == SQLITE_OK;
    return rc;
  }

 private:
  sqlite3* db_;
  int code_;
  bool committed_ = false;
};

// mkdir -p for the store's folder; an existing folder is fine.
void MakeParentFolders(const std::string& file) {
  // The search starts at 1 to skip the leading slash: "/a/b/c.db" makes "/a", then "/a/b", and
  // never the file name. Results are ignored, since a folder that is really missing makes the open
  // in Database fail.
  for (std::size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1)) {
    mkdir(file.substr(0, pos).c_str(), 0700);
  }
}

int ReadPragma(sqlite3* db, const char* sql, std::int64_t* value) {
  Statement s(db, sql);
  const int rc = s.Step();
  if (rc == SQLITE_ROW) *value = s.Int(0);
  return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Ours, empty (then the schema is made), or not ours: a third party's file is never changed.
bool CheckOrCreateSchema(sqlite3* db, std::string* why) {
  // The first pass may create the schema; the second reads the marks again. This accepts both our
  // own commit and a schema that another process made in the meantime.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::int64_t app_id = 0, objects = 0, version = 0;
    int rc = ReadPragma(db, "PRAGMA application_id", &app_id);
    if (rc == SQLITE_OK) rc = ReadPragma(db, "SELECT count(*) FROM sqlite_master", &objects);
    if (rc == SQLITE_OK) rc = ReadPragma(db, "PRAGMA user_version", &version);
    if (rc != SQLITE_OK) {
      *why = sqlite3_errstr(rc);
      return false;
    }
    if (app_id == kApplicationId && version == kSchemaVersion) return true;
    // Any single nonzero mark or existing table is enough to refuse the file; only a database with
    // all three at zero may be filled.
    if (app_id != 0 || objects != 0 || version != 0) {
      *why = "not a registry store";
      return false;
    }
    if (attempt == 1) break;
    // Empty: create the schema, unless another process got there first (checked again under the lock).
    WriteTransaction tx(db);
    if (tx.began() != SQLITE_OK) {
      *why = sqlite3_errstr(tx.began());
      return false;
    }
    // When another process has already made the tables, this is skipped, tx rolls back at the end
    // of the pass, and the second pass judges what is there.
    if (ReadPragma(db, "SELECT count(*) FROM sqlite_master", &objects) == SQLITE_OK && objects == 0) {
      const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                                "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
      // Tables and marks are committed together. Tables without marks would be refused as a
      // foreign file on every later start.
      rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_exec(db, marks.c_str(), nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) rc = tx.Commit();
      if (rc != SQLITE_OK) {
        *why = sqlite3_errstr(rc);
        return false;
      }
    }
  }
  *why = "not a registry store";
  return false;
}

// Whether a call may create the store: a read of a store that is not there finds nothing,
// and leaves no file behind (a dry run, or a machine the program only looked at).
enum class StoreUse { kRead, kWrite };

// The open database, or null when the store is unusable (or, for a read, not there yet).
// Called with g_mutex held.
sqlite3* Database(StoreUse use) {
  if (g_state == StoreState::kReady) return g_db;
  if (g_state == StoreState::kBad) return nullptr;
  const std::string path = RegistryStorePath();
  struct stat info {};
  if (use == StoreUse::kRead && lstat(path.c_str(), &info) != 0 && errno == ENOENT) return nullptr;
  MakeParentFolders(path);
  std::string why;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    why = sqlite3_errstr(rc);
  } else {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (CheckOrCreateSchema(db, &why)) {
      g_db = db;
      g_state = StoreState::kReady;
      return g_db;
    }
  }
  sqlite3_close(db);
  g_state = StoreState::kBad;
  std::fprintf(stderr, "noxwatch: registry store %s cannot be used (%s); registry values are unavailable\n",
               path.c_str(), why.c_str());
  return nullptr;
}

std::vector<std::wstring> SplitSubkey(const std::wstring& subkey) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  // Empty parts are dropped. For A\B, size 3, the first round takes "A" and sets start to 2, the
  // second takes "B" and sets start to 4, which ends the loop. An empty subkey gives no parts and
  // so means the root.
  while (start <= subkey.size()) {
    std::size_t end = subkey.find(L'\\', start);
    if (end == std::wstring::npos) end = subkey.size();
    if (end > start) parts.push_back(subkey.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Looks up one child; SQLITE_ROW with *child set, SQLITE_DONE when absent, or an error.
int FindChild(sqlite3* db, KeyId parent, const std::wstring& name, KeyId* child) {
  Statement s(db, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
  s.Bind(1, parent).Bind(2, Folded(name));
  const int rc = s.Step();
  if (rc == SQLITE_ROW) *child = s.Int(0);
  return rc;
}

// Walks `parts` from the root; SQLITE_ROW with *id set, SQLITE_DONE when a part is missing.
int WalkPath(sqlite3* db, RegistryRoot root, const std::vector<std::wstring>& parts, KeyId* id) {
  KeyId current = RootId(root);
  for (const std::wstring& part : parts) {
    // The parent is passed by value, so current can also receive the child. It is overwritten only
    // when a row is found.
    const int rc = FindChild(db, current, part, &current);
    if (rc != SQLITE_ROW) return rc;
  }
  *id = current;
  return SQLITE_ROW;
}

// SQLITE_ROW when the key still exists.
int KeyExists(sqlite3* db, KeyId key) {
  Statement s(db, "SELECT 1 FROM keys WHERE id = ?");
  return s.Bind(1, key).Step();
}

// Runs `body(db)` for a read; `body` returns a status.
template <typename Body>
Status Read(KeyId key, Body body) {
  std::lock_guard lock(g_mutex);
  sqlite3* db = Database(StoreUse::kRead);
  if (!db) return Fail(win32_error::kFileNotFound);
  const int rc = KeyExists(db, key);
  if (rc == SQLITE_DONE) return Fail(kKeyDeleted);
  if (rc != SQLITE_ROW) return StoreFailure(rc);
  return body(db);
}

// Runs `body(db)` inside one write transaction, committed when it returns kOk.
template <typename Body>
Status Write(Body body) {
  std::lock_guard lock(g_mutex);
  sqlite3* db = Database(StoreUse::kWrite);
  if (!db) {
    SetLastError(win32_error::kBadDatabase);
    return kFail;
  }
  WriteTransaction tx(db);
  if (tx.began() != SQLITE_OK) return StoreFailure(tx.began());
  const Status status = body(db);
  if (Failed(status)) return status;
  const int rc = tx.Commit();
  if (rc != SQLITE_OK) return StoreFailure(rc);
  SetLastError(win32_error::kSuccess);
  return kOk;
}

}  // namespace

std::string RegistryStorePath() {
  // An empty variable counts as unset.
  if (const char* path = std::getenv("NOXWATCH_REGISTRY"); path && *path) return path;
  return StateFolder() + "/registry.sqlite3";
}

// A KeyId is only a row number, so ids obtained before this call have no meaning in a different
// database opened after it.
void ReopenRegistryStore() {
  std::lock_guard lock(g_mutex);
  sqlite3_close(g_db);
  g_db = nullptr;
  g_state = StoreState::kClosed;
}

Status StoreOpenKey(RegistryRoot root, const std::wstring& subkey, KeyId* id) {
  std::lock_guard lock(g_mutex);
  sqlite3* db = Database(StoreUse::kRead);
  if (!db) return Fail(win32_error::kFileNotFound);
  const int rc = WalkPath(db, root, SplitSubkey(subkey), id);
  if (rc == SQLITE_DONE) return Fail(win32_error::kFileNotFound);
  if (rc != SQLITE_ROW) return StoreFailure(rc);
  SetLastError(win32_error::kSuccess);
  return kOk;
}

Status StoreCreateKey(RegistryRoot root, const std::wstring& subkey, KeyId* id) {
  return Write([&](sqlite3* db) {
    KeyId current = RootId(root);
    for (const std::wstring& part : SplitSubkey(subkey)) {
      // On SQLITE_DONE current still holds the parent, which the insert needs. Creating A\B under
      // root 1 in a new store adds A as row 5 with parent 1, then B as row 6 with parent 5.
      int rc = FindChild(db, current, part, &current);
      if (rc == SQLITE_DONE) {
        Statement insert(db, "INSERT INTO keys(parent, name, folded) VALUES(?, ?, ?)");
        rc = insert.Bind(1, current).Bind(2, WideToUtf8(part)).Bind(3, Folded(part)).Step();
        if (rc != SQLITE_DONE) return StoreFailure(rc);
        current = sqlite3_last_insert_rowid(db);
      } else if (rc != SQLITE_ROW) {
        return StoreFailure(rc);
      }
    }
    *id = current;
    return kOk;
  });
}

Status StoreDeleteKey(RegistryRoot root, const std::wstring& subkey) {
  const std::vector<std::wstring> parts = SplitSubkey(subkey);
  // The roots themselves cannot be deleted.
  if (parts.empty()) return Fail(win32_error::kAccessDenied);
  return Write([&](sqlite3* db) {
    KeyId key = 0;
    int rc = WalkPath(db, root, parts, &key);
    if (rc == SQLITE_DONE) return Fail(win32_error::kFileNotFound);
    if (rc != SQLITE_ROW) return StoreFailure(rc);
    // Checked under the write lock, so no other process can add a subkey between this check and
    // the delete.
    Statement children(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
    rc = children.Bind(1, key).Step();
    if (rc == SQLITE_ROW) return Fail(win32_error::kAccessDenied);  // as RegDeleteKeyW reports it
    if (rc != SQLITE_DONE) return StoreFailure(rc);
    // Values go before their key, so no statement leaves values that refer to a missing row; the
    // shared transaction makes both deletes take effect together.
    Statement values(db, "DELETE FROM key_values WHERE key = ?");
    rc = values.Bind(1, key).Step();
    if (rc != SQLITE_DONE) return StoreFailure(rc);
    Statement remove(db, "DELETE FROM keys WHERE id = ?");
    rc = remove.Bind(1, key).Step();
    if (rc != SQLITE_DONE) return StoreFailure(rc);
    return kOk;
  });
}

Status StoreQueryValue(KeyId key, const std::wstring& name, RegistryValue* value) {
  return Read(key, [&](sqlite3* db) {
    Statement s(db, "SELECT type, data FROM key_values WHERE key = ? AND folded = ?");
    const int rc = s.Bind(1, key).Bind(2, Folded(name)).Step();
    if (rc == SQLITE_DONE) return Fail(win32_error::kFileNotFound);
    if (rc != SQLITE_ROW) return StoreFailure(rc);
    // Written only once a row is found; on failure the caller's value is untouched.
    value->type = static_cast<std::uint32_t>(s.Int(0));
    value->data = s.Blob(1);
    SetLastError(win32_error::kSuccess);
    return kOk;
  });
}

Status StoreSetValue(KeyId key, const std::wstring& name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
  return Write([&](sqlite3* db) {
    // The check shares the transaction with the insert, so the key cannot be deleted by another
    // process in between.
    int rc = KeyExists(db, key);
    if (rc == SQLITE_DONE) return Fail(kKeyDeleted);
    if (rc != SQLITE_ROW) return StoreFailure(rc);
    // An existing value keeps the spelling of its name, as in the Windows registry.
    Statement s(db,
                "INSERT INTO key_values(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
                "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    rc = s.Bind(1, key).Bind(2, WideToUtf8(name)).Bind(3, Folded(name)).Bind(4, static_cast<std::int64_t>(type)).BindBlob(5, data).Step();
    if (rc != SQLITE_DONE) return StoreFailure(rc);
    return kOk;
  });
}

Status StoreDeleteValue(KeyId key, const std::wstring& name) {
  return Write([&](sqlite3* db) {
    int rc = KeyExists(db, key);
    if (rc == SQLITE_DONE) return Fail(kKeyDeleted);
    if (rc != SQLITE_ROW) return StoreFailure(rc);
    Statement s(db, "DELETE FROM key_values WHERE key = ? AND folded = ?");
    rc = s.Bind(1, key).Bind(2, Folded(name)).Step();
    if (rc != SQLITE_DONE) return StoreFailure(rc);
    // A DELETE that matches nothing still ends with SQLITE_DONE; only the change count tells that
    // the value was absent. Read it before another statement changes it.
    if (sqlite3_changes(db) == 0) return Fail(win32_error::kFileNotFound);
    return kOk;
  });
}

namespace {

// The names a query over one key's rows returns, in the order the query gives.
Status ListNames(KeyId key, const char* query, std::vector<std::wstring>* names) {
  // The query must take the key as its only parameter and return the name in column 0.
  return Read(key, [&](sqlite3* db) {
    Statement s(db, query);
    s.Bind(1, key);
    // Collected locally, so an error partway through leaves the caller's list as it was.
    std::vector<std::wstring> found;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) found.push_back(s.Text(0));
    if (rc != SQLITE_DONE) return StoreFailure(rc);
    *names = std::move(found);
    SetLastError(win32_error::kSuccess);
    return kOk;
  });
}

}  // namespace

Status StoreListValueNames(KeyId key, std::vector<std::wstring>* names) {
  // Rows come in the order they were added; overwriting a value updates its row in place and so
  // keeps its position.
  return ListNames(key, "SELECT name FROM key_values WHERE key = ? ORDER BY rowid", names);
}

Status StoreListSubkeyNames(KeyId key, std::vector<std::wstring>* names) {
  return ListNames(key, "SELECT name FROM keys WHERE parent = ? ORDER BY id", names);
}

}  // namespace nox::sys::posix
