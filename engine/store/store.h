#pragma once
// The saved state: a typed key-value store (bool, int, float, string) in an SQLite file.
//
// - A key never written reads as false, 0, 0.0 or "". Reading a key as another type than it was
//   written converts it (an int 1 reads as true, a bool true as 1, a number as its text).
// - A set is visible to reads at once; `flush` writes every pending set in one committed
//   transaction, so a process killed right after a flush keeps the value. The commit goes to a
//   write-ahead journal and does not wait for the disk: a power cut may lose the last commits,
//   never the file. The journal is copied into the file on a thread of its own, and at closing,
//   which leaves the file whole on its own; no save syncs the disk on the calling thread.
// - A damaged file (found at opening, which checks the whole file, or by a later write) is moved
//   aside (its name plus ".damaged", then ".damaged-2", ...) with one warning; at opening the store
//   starts from defaults, later the values in memory go to a fresh file. Any other failure (a lock
//   held by another process, a full disk, an I/O error) leaves the file where it is, with one
//   warning, and saving is tried again. A folder that cannot be written keeps the values in memory
//   (read from the old file if it can be read), with one warning. Nothing throws.
// - A file that cannot be opened at start for such a reason is read as it is (without taking
//   another process's lock), and opening it is tried again at the pace of a failed save, and at
//   closing. Once it opens, the store holds what the file holds then, with this run's sets and
//   removals over it key by key, and writes them.
// - Keys and values are always bound as SQL parameters.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace eng {

// One saved value with the type it was written as.
using StoreValue = std::variant<bool, int, float, std::string>;

enum class StoreType { Bool, Int, Float, String };

StoreType storeTypeOf(const StoreValue& value);
// "bool", "int", "float" or "string".
const char* storeTypeName(StoreType type);
// Parses "bool", "int", "float" or "string"; false for anything else.
bool parseStoreType(std::string_view name, StoreType& type);
// Parses a value written as text for the given type ("true"/"false"/"1"/"0" for bools); false
// when the text is not a value of that type.
bool parseStoreValue(StoreType type, std::string_view text, StoreValue& value);

class Store {
  public:
    static constexpr const char* kDefaultFileName = "saved_state.sqlite";

    // Opens (or creates) `folder`/`fileName`. Never fails: the worst case is a store in memory.
    static std::unique_ptr<Store> open(const std::filesystem::path& folder,
                                       std::string_view fileName = kDefaultFileName);
    // A store that keeps its values in memory only, without a warning (tests, fresh runs).
    static std::unique_ptr<Store> inMemory();

    // The store the game reads and writes: one in memory until the front-end installs the store of
    // the writable folder.
    static Store& shared();
    // Replaces the shared store (the previous one is flushed and closed); nullptr restores a fresh
    // store in memory.
    static void installShared(std::unique_ptr<Store> store);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool boolFor(std::string_view key) const;
    int intFor(std::string_view key) const;
    float floatFor(std::string_view key) const;
    std::string stringFor(std::string_view key) const;
    // The value with its written type, or nothing for a key never written.
    const StoreValue* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    void setBool(std::string_view key, bool value) { set(key, StoreValue(value)); }
    void setInt(std::string_view key, int value) { set(key, StoreValue(value)); }
    void setFloat(std::string_view key, float value) { set(key, StoreValue(value)); }
    void setString(std::string_view key, std::string_view value) { set(key, StoreValue(std::string(value))); }
    void set(std::string_view key, StoreValue value);
    // Forgets a key (it reads as its default again); saved at the next flush.
    void remove(std::string_view key);

    // Writes every pending change in one committed transaction. False if it could not be written
    // (the values stay in memory and pending, and the next flush or `retryPending` tries again).
    // It waits only a moment for another process's lock, so a save never holds a frame for long.
    // A store kept in memory on purpose (`inMemory`) has nothing to write and answers true.
    bool flush();
    // Called once a frame by the front-ends: a flush that failed, or a file that could not be
    // opened, is tried again a while later.
    void retryPending();

    // Every key with its value, sorted by key.
    const std::map<std::string, StoreValue, std::less<>>& entries() const { return values_; }
    // Every key with its value as a JSON bool, number or string.
    nlohmann::json toJson() const;

    // True when the values reach a file; false for a store kept in memory.
    bool persistent() const { return db_ != nullptr; }
    // Copies every commit the journal holds into the file itself, so that the file alone is the
    // whole saved state, for a front-end that keeps that file somewhere else (a browser's storage).
    // False if the journal could not be copied whole (another connection is reading it).
    bool settleIntoFile();
    // Transactions written to the file since it was opened.
    std::uint64_t commits() const { return commits_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    class Checkpointer;

    Store();
    // Opens the file, waiting for another process's lock for at most `waitMs`, checks it and loads
    // it; SQLITE_OK, or the code of the failure.
    int connect(int waitMs);
    // Opens a file that could not be opened before and lays this run's changes over what it holds;
    // false when it still cannot be opened.
    bool openLate(int waitMs);
    // SQLITE_OK, or the code of the failure.
    int load();
    // What an unusable but undamaged file holds, read without writing to it.
    void loadReadOnly();
    void clearStrayJournals();
    // Closes and renames the damaged file with one warning; false when it cannot be moved.
    bool setAside(const std::string& why, const std::string& then);
    // One transaction of every pending change; SQLITE_OK, or the failure's code (`lastError_` says why).
    int writePending();
    void warnOnce(const std::string& message);
    // Copies the journal into the file and closes it.
    void closeFile();
    // After each commit, with the journal's size: a full journal is copied into the file.
    static int journalFilled(void* store, sqlite3* db, const char* name, int pages);

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::map<std::string, StoreValue, std::less<>> values_;
    std::set<std::string, std::less<>> pending_;
    bool memoryOnly_ = false;  // in memory on purpose: nothing to warn about
    bool unopened_ = false;    // the file could not be opened yet; opening it is tried again
    bool warned_ = false;
    bool flushFailed_ = false;
    int retryIn_ = 0;  // frames until a failed flush, or opening, is tried again
    std::uint64_t commits_ = 0;
    std::string lastError_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace eng
