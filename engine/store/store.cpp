#include "engine/store/store.h"

#include <sqlite3.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/core/compat.h"
#include "engine/core/log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// `value` has no declared type, so SQLite keeps a number as a number and text as text, just as it
// was bound. `type` tells how to read it back: a bool and an int are both stored as integers.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value)";

// A prepared statement, finalized when it goes out of scope.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    // Finalizing must happen before the connection is closed, since `sqlite3_close` refuses while
    // statements are open. Finalizing null does nothing, so a failed prepare needs no special
    // case.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int code() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Only a file that is damaged is set aside; any other failure (another process holds it, the disk
// is full, a journal that cannot be made) says nothing about the player's progress in it.
bool isDamage(int code) {
    // Extended codes keep the primary code in the low byte. SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, which is SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Waiting for another process's lock at start is fine; during play a save must not hold a frame.
constexpr int kOpenBusyMs = 2000;
constexpr int kPlayBusyMs = 10;
constexpr int kCloseBusyMs = 1000;
// A failed save is tried again this many frames later.
constexpr int kRetryFrames = 30;
// Pages the write-ahead journal may hold before they are copied into the file (about 1 MB).
constexpr int kCheckpointPages = 256;

fs::path asidePath(const fs::path& file) {
    fs::path candidate = file;
    candidate += ".damaged";
    std::error_code ec;
    // A taken name is passed over to keep earlier damaged files: first `.damaged`, then
    // `.damaged-2`, `.damaged-3` and so on up to `.damaged-999`.
    for (int n = 2; fs::exists(candidate, ec) && n < 1000; ++n) {
        candidate = file;
        candidate += ".damaged-" + std::to_string(n);
    }
    return candidate;
}

bool folderWritable(const fs::path& folder) {
    fs::path probe = folder / ".store-write-probe";
    // Creating a real file also finds a read-only file system, which permission bits alone would
    // not show.
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return false;
    std::fclose(f);
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

std::string formatFloat(float value) {
    char buf[32];
    auto res = compat::toChars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// The file as a URI that reads it without taking its locks.
std::string lockFreeUri(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    std::string uri = "file://";
    for (char c : (ec ? path : absolute).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?mode=ro&nolock=1";
}

// A connection that never writes on its own when it closes: a damaged file is set aside as it
// was, and a healthy one is closed by `Store::closeFile`.
int openConnection(const fs::path& path, sqlite3*& db, int flags) {
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return rc;
}

// What a one-row pragma answers, or "" (its code in `rc`).
std::string pragma(sqlite3* db, const char* sql, int& rc) {
    Statement q(db, sql);
    if (!q.ok()) {
        rc = q.code();
        return {};
    }
    rc = sqlite3_step(q.get());
    if (rc != SQLITE_ROW) return {};
    rc = SQLITE_OK;
    const unsigned char* v = sqlite3_column_text(q.get(), 0);
    return v ? reinterpret_cast<const char*>(v) : "";
}

// Commits go to a write-ahead journal and are not synced to the disk: a commit is then in the
// system's hands, so a killed process keeps it, and only the copy of the journal into the file
// (on a thread of its own) waits for the disk. A power cut may lose the last commits, never the
// file. Where the journal cannot be kept (no shared memory), every commit is synced instead.
int journalAhead(sqlite3* db) {
    int rc = SQLITE_OK;
    const std::string mode = pragma(db, "PRAGMA journal_mode=WAL", rc);
    if (rc != SQLITE_OK) return rc;
    return exec(db, mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
}

// Opens the file and checks it end to end; SQLITE_OK with `db` set, or the failure's code.
int openChecked(const fs::path& path, sqlite3*& db, int waitMs) {
    db = nullptr;
    int rc = openConnection(path, db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(db, waitMs);
    sqlite3_extended_result_codes(db, 1);
    {
        // The file is small: checking it all at start, indexes against the table too, finds damage
        // before the game relies on it (an index that misses a row passes a quick check).
        Statement check(db, "PRAGMA integrity_check(1)");
        if (!check.ok()) return check.code();
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
        const unsigned char* answer = sqlite3_column_text(check.get(), 0);
        if (!answer || std::string_view(reinterpret_cast<const char*>(answer)) != "ok") return SQLITE_CORRUPT;
    }
    {
        // Something else under the table's name (a view, say) reads but never takes a write: every
        // flush would fail and the run's progress would be lost.
        Statement kind(db, "SELECT type FROM sqlite_master WHERE name = 'entries'");
        if (!kind.ok()) return kind.code();
        if ((rc = sqlite3_step(kind.get())) == SQLITE_ROW) {
            const unsigned char* type = sqlite3_column_text(kind.get(), 0);
            if (!type || std::string_view(reinterpret_cast<const char*>(type)) != "table")
                return SQLITE_CORRUPT;
            // A table of another shape is another program's file, never one this store can save to.
            Statement shape(db, "SELECT key, type, value FROM entries LIMIT 0");
            if (!shape.ok()) return (shape.code() & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : shape.code();
        } else if (rc != SQLITE_DONE) {
            return rc;
        }
    }
    // Only a file found to be the store's is written to, even by changing its journal (and no
    // statement may still be reading when it changes).
    if ((rc = journalAhead(db)) != SQLITE_OK) return rc;
    return exec(db, kSchema);
}

// The saved value in `column`, as the type it was written as. A file edited by hand or by another
// program may hold text where a number belongs, or a number out of the type's range: such a value
// is read from its text if it is one, else it is not a value of that type (nothing).
std::optional<StoreValue> columnValue(sqlite3_stmt* s, int column, StoreType type) {
    // The type is read first because `sqlite3_column_text` may convert the value, after which its
    // reported type means nothing.
    int held = sqlite3_column_type(s, column);
    if (type == StoreType::String) {
        const unsigned char* v = sqlite3_column_text(s, column);
        // The byte count is asked for after the text, so it is the length of that text, and a
        // string with a zero byte inside stays whole. A number saved under this type is read as
        // its digits, and NULL as an empty string.
        return StoreValue(v ? std::string(reinterpret_cast<const char*>(v), sqlite3_column_bytes(s, column))
                            : std::string());
    }
    if (held == SQLITE_TEXT) {
        const unsigned char* v = sqlite3_column_text(s, column);
        StoreValue parsed;
        if (v && parseStoreValue(type,
                                 std::string_view(reinterpret_cast<const char*>(v),
                                                  static_cast<size_t>(sqlite3_column_bytes(s, column))),
                                 parsed))
            return parsed;
        return std::nullopt;
    }
    if (held != SQLITE_INTEGER && held != SQLITE_FLOAT) return std::nullopt;
    // An integer under the float type is let through to the double path below, so a hand-written 5
    // is read as 5.0.
    if (held == SQLITE_INTEGER && type != StoreType::Float) {
        sqlite3_int64 v = sqlite3_column_int64(s, column);
        if (type == StoreType::Bool) return StoreValue(v != 0);
        if (v < INT_MIN || v > INT_MAX) return std::nullopt;
        return StoreValue(static_cast<int>(v));
    }
    double v = sqlite3_column_double(s, column);
    if (!std::isfinite(v)) return std::nullopt;
    switch (type) {
        case StoreType::Bool:
            return StoreValue(v != 0);
        case StoreType::Int:
            // The range is tested before the cast, because converting a double outside the range
            // of int is undefined. A value of 3.7 is in range and becomes 3; 3000000000 is
            // refused.
            if (v < INT_MIN || v > INT_MAX) return std::nullopt;
            return StoreValue(static_cast<int>(v));
        case StoreType::Float:
            if (std::fabs(v) > FLT_MAX) return std::nullopt;
            return StoreValue(static_cast<float>(v));
        case StoreType::String:
            break;
    }
    return std::nullopt;
}

}  // namespace

// Copies the write-ahead journal into the file on a thread of its own, through a connection of
// its own: the copy waits for the disk, which a frame never does. Started on the first request.
class Store::Checkpointer {
  public:
    explicit Checkpointer(fs::path path) : path_(std::move(path)) {}
    ~Checkpointer() { stop(); }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    void request() {
        // Where no thread can be started, the copy is made at once: that save waits for the disk.
        if constexpr (!compat::kThreads) {
            copy();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            asked_ = true;
            if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
        }
        wake_.notify_one();
    }
    // Returns once no copy is under way; a request not begun is dropped.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        stopping_ = asked_ = false;
    }

  private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return asked_ || stopping_; });
            if (stopping_) return;
            asked_ = false;
            lock.unlock();
            copy();
            lock.lock();
        }
    }
    void copy() {
        sqlite3* db = nullptr;
        if (openConnection(path_, db, SQLITE_OPEN_READWRITE) == SQLITE_OK && copiedWhole(db)) startAgain(db);
        sqlite3_close(db);
    }
    // Passive: it never holds up a save; what a save adds meanwhile waits for the next copy. As a
    // statement, so that the connection first reads the file and finds its journal.
    static bool copiedWhole(sqlite3* db) {
        sqlite3_busy_timeout(db, kPlayBusyMs);
        Statement q(db, "PRAGMA wal_checkpoint(PASSIVE)");
        if (!q.ok() || sqlite3_step(q.get()) != SQLITE_ROW) return false;
        const int busy = sqlite3_column_int(q.get(), 0), pages = sqlite3_column_int(q.get(), 1),
                  copied = sqlite3_column_int(q.get(), 2);
        return busy == 0 && pages > 0 && copied == pages;
    }
    // A journal copied whole starts again from its beginning with the next commit, which syncs the
    // journal's new header to the disk: that commit, with nothing in it, is made here, so that no
    // save of the game waits for the disk (a save that comes in the moment it takes is tried again
    // a while later, as when another process holds the file).
    static void startAgain(sqlite3* db) {
        if (exec(db, "BEGIN IMMEDIATE") != SQLITE_OK) return;
        int rc = SQLITE_OK;
        const std::string version = pragma(db, "PRAGMA user_version", rc);
        char rewrite[48];
        std::snprintf(rewrite, sizeof rewrite, "PRAGMA user_version=%d", std::atoi(version.c_str()));
        if (rc == SQLITE_OK && exec(db, rewrite) == SQLITE_OK && exec(db, "COMMIT") == SQLITE_OK) return;
        exec(db, "ROLLBACK");
    }

    const fs::path path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool asked_ = false, stopping_ = false;
};

StoreType storeTypeOf(const StoreValue& value) {
    // Relies on the enum listing its types in the same order as the alternatives of the variant.
    // Changing one order without the other would give values the wrong type.
    return static_cast<StoreType>(value.index());
}

const char* storeTypeName(StoreType type) {
    switch (type) {
        case StoreType::Bool:
            return "bool";
        case StoreType::Int:
            return "int";
        case StoreType::Float:
            return "float";
        case StoreType::String:
            return "string";
    }
    return "string";
}

bool parseStoreType(std::string_view name, StoreType& type) {
    // Goes through `storeTypeName`, so the names written to the file and those accepted from it
    // cannot drift apart. `type` is left alone when no name matches.
    for (StoreType t : {StoreType::Bool, StoreType::Int, StoreType::Float, StoreType::String}) {
        if (name == storeTypeName(t)) {
            type = t;
            return true;
        }
    }
    return false;
}

bool parseStoreValue(StoreType type, std::string_view text, StoreValue& value) {
    const char* end = text.data() + text.size();
    switch (type) {
        case StoreType::Bool:
            if (text == "true" || text == "1") {
                value = true;
                return true;
            }
            if (text == "false" || text == "0") {
                value = false;
                return true;
            }
            return false;
        case StoreType::Int: {
            int v = 0;
            auto res = std::from_chars(text.data(), end, v);
            if (text.empty() || res.ec != std::errc() || res.ptr != end) return false;
            value = v;
            return true;
        }
        case StoreType::Float: {
            float v = 0;
            auto res = compat::fromChars(text.data(), end, v);
            if (text.empty() || res.ec != std::errc() || res.ptr != end || !std::isfinite(v)) return false;
            value = v;
            return true;
        }
        case StoreType::String:
            value = std::string(text);
            return true;
    }
    return false;
}

std::unique_ptr<Store> Store::inMemory() {
    std::unique_ptr<Store> store(new Store());
    store->memoryOnly_ = true;
    return store;
}

std::unique_ptr<Store> Store::open(const fs::path& folder, std::string_view fileName) {
    std::unique_ptr<Store> store(new Store());
    store->path_ = folder / fs::path(std::string(fileName));
    const std::string where = store->path_.string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!folderWritable(folder)) {
        // Keep what an earlier run saved visible, even though nothing new can be kept.
        store->loadReadOnly();
        store->warnOnce("the folder " + folder.string() +
                        " cannot be written; saved state is kept in memory for this run only");
        return store;
    }
    store->clearStrayJournals();

    int rc = store->connect(kOpenBusyMs);
    if (rc == SQLITE_OK) return store;
    store->values_.clear();
    // Something that is not a file where the file belongs (a folder, say) can never hold the
    // saved state: it goes aside like a damaged file.
    const bool notAFile = fs::exists(store->path_, ec) && !fs::is_regular_file(store->path_, ec);
    if (isDamage(rc) || notAFile) {
        if (!store->setAside(sqlite3_errstr(rc), "the game starts from defaults")) {
            store->warnOnce("the saved state " + where + " cannot be used (" + sqlite3_errstr(rc) +
                            "); it is left as it is and saved state is kept in memory for this run only");
            return store;
        }
        rc = store->connect(kOpenBusyMs);
        if (rc == SQLITE_OK) return store;
        store->values_.clear();
    } else {
        store->loadReadOnly();
    }
    store->unopened_ = true;
    store->retryIn_ = kRetryFrames;
    store->warnOnce("the saved state " + where + " cannot be opened (" + sqlite3_errstr(rc) +
                    "); it is left as it is, the values are kept in memory and opening it is tried again");
    return store;
}

Store::Store() = default;

Store::~Store() {
    // Leaving is not a frame: wait a little longer for another process's lock.
    if (unopened_) openLate(kCloseBusyMs);
    if (db_) sqlite3_busy_timeout(db_, kCloseBusyMs);
    flush();
    closeFile();
}

void Store::closeFile() {
    if (checkpointer_) checkpointer_->stop();
    if (db_) {
        // The journal goes into the file and the file is left as one, readable without the journal
        // (from a folder that cannot be written, say). While another copy of the game has it open,
        // the journal stays and as much of it as can be goes into the file.
        int rc = SQLITE_OK;
        if (pragma(db_, "PRAGMA journal_mode=DELETE", rc) != "delete")
            exec(db_, "PRAGMA wal_checkpoint(PASSIVE)");
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

bool Store::settleIntoFile() {
    if (!db_) return false;
    int pages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &pages, &copied);
    return rc == SQLITE_OK && copied == pages;
}

int Store::journalFilled(void* store, sqlite3*, const char*, int pages) {
    auto* self = static_cast<Store*>(store);
    if (pages >= kCheckpointPages) {
        if (!self->checkpointer_) self->checkpointer_ = std::make_unique<Checkpointer>(self->path_);
        self->checkpointer_->request();
    }
    return SQLITE_OK;
}

int Store::connect(int waitMs) {
    sqlite3* db = nullptr;
    int rc = openChecked(path_, db, waitMs);
    if (rc == SQLITE_OK) {
        db_ = db;
        rc = load();
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db_, kPlayBusyMs);
            // In place of SQLite's own copying of the journal, which would sync the disk in a frame.
            sqlite3_wal_hook(db_, journalFilled, this);
            return SQLITE_OK;
        }
        db_ = nullptr;
    }
    sqlite3_close(db);
    return rc;
}

void Store::loadReadOnly() {
    // Another process's lock stops even a reader; what the file held when it was taken is still
    // the player's progress, and a run started from defaults would take itself for a first launch.
    // Read past the lock, a file being written at that moment may read as damaged: defaults, then.
    for (const bool lockFree : {false, true}) {
        sqlite3* ro = nullptr;
        int rc = lockFree ? openConnection(lockFreeUri(path_), ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI)
                          : openConnection(path_, ro, SQLITE_OPEN_READONLY);
        if (rc == SQLITE_OK) {
            db_ = ro;
            rc = load();
            db_ = nullptr;
        }
        sqlite3_close(ro);
        if (rc == SQLITE_OK) return;
        values_.clear();
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) return;
    }
}

bool Store::openLate(int waitMs) {
    auto mine = std::move(values_);
    values_.clear();
    int rc = connect(waitMs);
    if (isDamage(rc) && setAside(sqlite3_errstr(rc), "the values of this run are written to a fresh file")) {
        // What the run holds is all that is left of the player's progress.
        for (const auto& entry : mine) pending_.insert(entry.first);
        rc = connect(waitMs);
    }
    if (rc != SQLITE_OK) {
        values_ = std::move(mine);
        return false;
    }
    unopened_ = false;
    for (const std::string& key : pending_) {
        auto it = mine.find(key);
        if (it == mine.end())
            values_.erase(key);
        else
            values_.insert_or_assign(key, std::move(it->second));
    }
    log::info("the saved state %s could be opened at last; this run's changes are saved in it",
              path_.c_str());
    return true;
}

void Store::clearStrayJournals() {
    // A journal that is not a file (a folder, say) holds nothing of the player's, but stops every
    // read and write of a healthy file.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path extra = path_;
        extra += suffix;
        std::error_code ec;
        // `symlink_status` looks at the link itself, so a link that leads nowhere is found as
        // well. A link to a regular file counts as a regular file and stays.
        if (!fs::exists(fs::symlink_status(extra, ec)) || fs::is_regular_file(extra, ec)) continue;
        fs::path aside = asidePath(extra);
        fs::rename(extra, aside, ec);
        log::warn("%s is not a journal file; it was moved to %s", extra.c_str(), aside.c_str());
    }
}

bool Store::setAside(const std::string& why, const std::string& then) {
    // No copy of the journal may write into the file once it is damaged.
    if (checkpointer_) checkpointer_->stop();
    std::error_code ec;
    fs::path aside = asidePath(path_);
    fs::rename(path_, aside, ec);
    if (ec) return false;
    sqlite3_close(db_);
    db_ = nullptr;
    // The journal belongs to the damaged file: keep them together.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        fs::path extra = path_;
        extra += suffix;
        fs::path extraAside = aside;
        extraAside += suffix;
        if (fs::exists(extra, ec)) fs::rename(extra, extraAside, ec);
    }
    log::warn("the saved state %s is damaged (%s); it was moved to %s and %s", path_.c_str(), why.c_str(),
              aside.c_str(), then.c_str());
    return true;
}

// Adds to `values_` without clearing it. That lets `flush` connect to a fresh, empty file and keep
// the values in memory, but a caller that gets an error while opening has to clear the partial
// result itself.
int Store::load() {
    Statement q(db_, "SELECT key, type, value FROM entries");
    if (!q.ok()) return q.code();
    int skipped = 0;
    int rc;
    sqlite3_stmt* s = q.get();
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(s, 0);
        const unsigned char* t = sqlite3_column_text(s, 1);
        StoreType type;
        if (!k || !t || !parseStoreType(reinterpret_cast<const char*>(t), type)) {
            // A skipped row is only left out of memory. It stays in the file unless its key is set
            // later.
            ++skipped;
            continue;
        }
        std::optional<StoreValue> value = columnValue(s, 2, type);
        if (!value) {
            ++skipped;
            continue;
        }
        values_[std::string(reinterpret_cast<const char*>(k), sqlite3_column_bytes(s, 0))] =
            std::move(*value);
    }
    if (rc != SQLITE_DONE) return rc;
    if (skipped > 0) {
        warnOnce("the saved state " + path_.string() + " holds " + std::to_string(skipped) +
                 " entries of an unknown type or with a value that is not of their type; they are ignored");
    }
    return SQLITE_OK;
}

void Store::warnOnce(const std::string& message) {
    // One flag serves the whole store: the first message is logged and later ones through this
    // method are dropped.
    if (warned_) return;
    warned_ = true;
    log::warn("%s", message.c_str());
}

const StoreValue* Store::find(std::string_view key) const {
    // The result points at the store's own entry, so it must not be used after that key is
    // removed.
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool Store::boolFor(std::string_view key) const {
    const StoreValue* v = find(key);
    if (!v) return false;
    switch (storeTypeOf(*v)) {
        case StoreType::Bool:
            return std::get<bool>(*v);
        case StoreType::Int:
            return std::get<int>(*v) != 0;
        case StoreType::Float:
            return std::get<float>(*v) != 0.0f;
        case StoreType::String:
            return std::get<std::string>(*v) == "true" || std::get<std::string>(*v) == "1";
    }
    return false;
}

int Store::intFor(std::string_view key) const {
    const StoreValue* v = find(key);
    if (!v) return 0;
    switch (storeTypeOf(*v)) {
        case StoreType::Bool:
            return std::get<bool>(*v) ? 1 : 0;
        case StoreType::Int:
            return std::get<int>(*v);
        case StoreType::Float: {
            float f = std::get<float>(*v);
            if (!std::isfinite(f)) return 0;
            // As a float this limit is 2147483648, one more than the largest int. The next float
            // below it is 2147483520, so what passes both limits can be cast, and the cast cuts
            // towards zero: -2.9 becomes -2.
            if (f >= 2147483647.0f) return 2147483647;
            if (f <= -2147483648.0f) return -2147483647 - 1;
            return static_cast<int>(f);
        }
        case StoreType::String: {
            StoreValue parsed;
            return parseStoreValue(StoreType::Int, std::get<std::string>(*v), parsed) ? std::get<int>(parsed)
                                                                                      : 0;
        }
    }
    return 0;
}

float Store::floatFor(std::string_view key) const {
    const StoreValue* v = find(key);
    if (!v) return 0.0f;
    switch (storeTypeOf(*v)) {
        case StoreType::Bool:
            return std::get<bool>(*v) ? 1.0f : 0.0f;
        case StoreType::Int:
            return static_cast<float>(std::get<int>(*v));
        case StoreType::Float:
            return std::get<float>(*v);
        case StoreType::String: {
            StoreValue parsed;
            return parseStoreValue(StoreType::Float, std::get<std::string>(*v), parsed)
                       ? std::get<float>(parsed)
                       : 0.0f;
        }
    }
    return 0.0f;
}

std::string Store::stringFor(std::string_view key) const {
    const StoreValue* v = find(key);
    if (!v) return {};
    switch (storeTypeOf(*v)) {
        case StoreType::Bool:
            return std::get<bool>(*v) ? "true" : "false";
        case StoreType::Int:
            return std::to_string(std::get<int>(*v));
        case StoreType::Float:
            return formatFloat(std::get<float>(*v));
        case StoreType::String:
            return std::get<std::string>(*v);
    }
    return {};
}

void Store::set(std::string_view key, StoreValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    // Only the key is noted; the value is looked up when it is written. Three sets before one
    // flush therefore save just the last value.
    pending_.emplace(key);
}

void Store::remove(std::string_view key) {
    auto it = values_.find(key);
    // A file not opened yet may hold the key even if it could not be read.
    if (it == values_.end() && !unopened_) return;
    if (it != values_.end()) values_.erase(it);
    pending_.emplace(key);
}

int Store::writePending() {
    int rc = SQLITE_OK;
    // The reason is read at the statement that failed: later statements (the rollback) clear it.
    auto failed = [&](int code) {
        rc = code;
        lastError_ = std::string(sqlite3_errstr(code)) + ": " + sqlite3_errmsg(db_);
        return rc;
    };
    if (int r = exec(db_, "BEGIN IMMEDIATE"); r != SQLITE_OK) return failed(r);
    {
        Statement put(db_, "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)");
        Statement del(db_, "DELETE FROM entries WHERE key = ?1");
        if (!put.ok()) failed(put.code());
        if (rc == SQLITE_OK && !del.ok()) failed(del.code());
        for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
            const std::string& key = *it;
            const StoreValue* v = find(key);
            sqlite3_stmt* s = v ? put.get() : del.get();
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (v) {
                sqlite3_bind_text(s, 2, storeTypeName(storeTypeOf(*v)), -1, SQLITE_STATIC);
                switch (storeTypeOf(*v)) {
                    case StoreType::Bool:
                        sqlite3_bind_int(s, 3, std::get<bool>(*v) ? 1 : 0);
                        break;
                    case StoreType::Int:
                        sqlite3_bind_int(s, 3, std::get<int>(*v));
                        break;
                    case StoreType::Float:
                        sqlite3_bind_double(s, 3, std::get<float>(*v));
                        break;
                    case StoreType::String: {
                        const std::string& str = std::get<std::string>(*v);
                        sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
                        break;
                    }
                }
            }
            if (int r = sqlite3_step(s); r != SQLITE_DONE) failed(r);
        }
    }
    if (rc == SQLITE_OK) {
        if (int r = exec(db_, "COMMIT"); r != SQLITE_OK) failed(r);
    }
    if (rc == SQLITE_OK) ++commits_;
    if (rc != SQLITE_OK) exec(db_, "ROLLBACK");
    return rc;
}

bool Store::flush() {
    if (!db_) {
        if (memoryOnly_) pending_.clear();
        // Each try waits a moment for the lock: no more often than a failed save is tried again.
        if (!unopened_ || retryIn_ > 0) return memoryOnly_;
        if (!openLate(kPlayBusyMs)) {
            retryIn_ = kRetryFrames;
            return false;
        }
    }
    if (pending_.empty()) return true;
    int rc = writePending();
    if (isDamage(rc)) {
        // The file broke under the game: everything the player has is in memory, so it all goes
        // to a fresh file.
        if (setAside(lastError_, "the saved values are written to a fresh file")) {
            for (const auto& entry : values_) pending_.insert(entry.first);
            rc = connect(kOpenBusyMs);
            if (rc == SQLITE_OK) {
                rc = writePending();
            } else {
                lastError_ = sqlite3_errstr(rc);
                unopened_ = true;
            }
        }
    }
    if (rc != SQLITE_OK) {
        retryIn_ = kRetryFrames;
        if (!flushFailed_) {
            flushFailed_ = true;
            log::warn(
                "the saved state %s could not be written (%s); the values are kept in memory and saving "
                "is tried again",
                path_.c_str(), lastError_.c_str());
        }
        return false;
    }
    flushFailed_ = false;
    pending_.clear();
    return true;
}

void Store::retryPending() {
    if ((!flushFailed_ && !unopened_) || --retryIn_ > 0) return;
    flush();
}

nlohmann::json Store::toJson() const {
    // Starting from an object makes an empty store come out as {} and not null.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& entry : values_) {
        std::visit([&](const auto& v) { out[entry.first] = v; }, entry.second);
    }
    return out;
}

namespace {
std::unique_ptr<Store>& sharedStore() {
    static std::unique_ptr<Store> instance;
    return instance;
}
}  // namespace

Store& Store::shared() {
    auto& s = sharedStore();
    // With nothing installed, the first use makes a store in memory, so callers get a working
    // store whose values end with the program.
    if (!s) s = Store::inMemory();
    return *s;
}

void Store::installShared(std::unique_ptr<Store> store) {
    // The store held before is destroyed here, which flushes and closes it. References from an
    // earlier `shared()` are no longer valid, and after installing null the next `shared()` makes
    // a new store in memory.
    sharedStore() = std::move(store);
}

}  // namespace eng
