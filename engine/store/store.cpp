#include "engine/store/store.h"

#include <sqlite3.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "engine/core/log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value)";

// A prepared statement, finalized when it goes out of scope.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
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

// Failures that say nothing about the file itself (another process holds it, the disk is full):
// the player's progress must not be set aside for them.
bool isTransient(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM ||
           primary == SQLITE_FULL || primary == SQLITE_INTERRUPT;
}

fs::path asidePath(const fs::path& file) {
    fs::path candidate = file;
    candidate += ".damaged";
    std::error_code ec;
    for (int n = 2; fs::exists(candidate, ec) && n < 1000; ++n) {
        candidate = file;
        candidate += ".damaged-" + std::to_string(n);
    }
    return candidate;
}

bool folderWritable(const fs::path& folder) {
    fs::path probe = folder / ".store-write-probe";
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return false;
    std::fclose(f);
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

std::string formatFloat(float value) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Opens the file and checks it end to end; SQLITE_OK with `db` set, or the failure's code.
int openChecked(const fs::path& path, sqlite3*& db) {
    db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(db, 2000);
    sqlite3_extended_result_codes(db, 1);
    if ((rc = exec(db, "PRAGMA synchronous=FULL")) != SQLITE_OK) return rc;
    {
        // The file is small: reading it all at start finds damage before the game relies on it.
        Statement check(db, "PRAGMA quick_check");
        if (!check.ok()) return check.code();
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
        const unsigned char* answer = sqlite3_column_text(check.get(), 0);
        if (!answer || std::string_view(reinterpret_cast<const char*>(answer)) != "ok") return SQLITE_CORRUPT;
    }
    if ((rc = exec(db, kSchema)) != SQLITE_OK) return rc;
    // Something else under the table's name (a view, say) reads but never takes a write: every
    // flush would fail and the run's progress would be lost.
    Statement kind(db, "SELECT type FROM sqlite_master WHERE name = 'entries'");
    if (!kind.ok()) return kind.code();
    if ((rc = sqlite3_step(kind.get())) != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    const unsigned char* type = sqlite3_column_text(kind.get(), 0);
    if (!type || std::string_view(reinterpret_cast<const char*>(type)) != "table") return SQLITE_CORRUPT;
    return SQLITE_OK;
}

// The saved value in `column`, as the type it was written as. A file edited by hand or by another
// program may hold text where a number belongs, or a number out of the type's range: such a value
// is read from its text if it is one, else it is not a value of that type (nothing).
std::optional<StoreValue> columnValue(sqlite3_stmt* s, int column, StoreType type) {
    int held = sqlite3_column_type(s, column);
    if (type == StoreType::String) {
        const unsigned char* v = sqlite3_column_text(s, column);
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

StoreType storeTypeOf(const StoreValue& value) {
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
            auto res = std::from_chars(text.data(), end, v);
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
        sqlite3* ro = nullptr;
        if (sqlite3_open_v2(store->path_.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            store->db_ = ro;
            if (store->load() != SQLITE_OK) store->values_.clear();
        }
        sqlite3_close(ro);
        store->db_ = nullptr;
        store->warnOnce("the folder " + folder.string() +
                        " cannot be written; saved state is kept in memory for this run only");
        return store;
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        int rc = openChecked(store->path_, db);
        if (rc == SQLITE_OK) {
            store->db_ = db;
            rc = store->load();
            if (rc == SQLITE_OK) return store;
            store->db_ = nullptr;
        }
        sqlite3_close(db);
        store->values_.clear();
        const std::string why = sqlite3_errstr(rc);
        // A second failure on a fresh file is not damage of the player's file: keep it in memory.
        if (attempt == 0 && !isTransient(rc) && fs::exists(store->path_, ec)) {
            fs::path aside = asidePath(store->path_);
            fs::rename(store->path_, aside, ec);
            if (!ec) {
                // The journal belongs to the damaged file: keep them together.
                for (const char* suffix : {"-journal", "-wal", "-shm"}) {
                    fs::path extra = store->path_;
                    extra += suffix;
                    fs::path extraAside = aside;
                    extraAside += suffix;
                    if (fs::exists(extra, ec)) fs::rename(extra, extraAside, ec);
                }
                store->warnOnce("the saved state " + where + " could not be read (" + why +
                                "); it was moved to " + aside.string() +
                                " and the game starts from defaults");
                continue;
            }
        }
        store->warnOnce("the saved state " + where + " cannot be used (" + why +
                        "); saved state is kept in memory for this run only");
        return store;
    }
    return store;
}

Store::~Store() {
    flush();
    sqlite3_close(db_);
}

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
    if (warned_) return;
    warned_ = true;
    log::warn("%s", message.c_str());
}

const StoreValue* Store::find(std::string_view key) const {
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
    pending_.emplace(key);
}

void Store::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    pending_.emplace(key);
}

bool Store::flush() {
    if (!db_) {
        if (memoryOnly_) pending_.clear();
        return memoryOnly_;
    }
    if (pending_.empty()) return true;
    bool ok = exec(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
    {
        Statement put(db_, "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)");
        Statement del(db_, "DELETE FROM entries WHERE key = ?1");
        ok = ok && put.ok() && del.ok();
        for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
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
            ok = sqlite3_step(s) == SQLITE_DONE;
        }
    }
    if (ok) ok = exec(db_, "COMMIT") == SQLITE_OK;
    if (!ok) {
        std::string why = sqlite3_errmsg(db_);
        exec(db_, "ROLLBACK");
        if (!flushFailed_) {
            flushFailed_ = true;
            log::warn(
                "the saved state %s could not be written (%s); the values are kept in memory and saving "
                "is tried again",
                path_.c_str(), why.c_str());
        }
        return false;
    }
    flushFailed_ = false;
    pending_.clear();
    return true;
}

nlohmann::json Store::toJson() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        std::visit([&](const auto& v) { out[key] = v; }, value);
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
    if (!s) s = Store::inMemory();
    return *s;
}

void Store::installShared(std::unique_ptr<Store> store) {
    sharedStore() = std::move(store);
}

}  // namespace eng
