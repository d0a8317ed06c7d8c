/*
 * Exercises the saved-state store against real SQLite files in a throwaway folder: what reads
 * back, what survives closing, a kill, a lock held by another connection or process, and damage.
 * The usual path is to open a store, set values, flush or close it, then look at the result
 * through a reopened store or through `rowsInFile`, which bypasses the store's own memory.
 * Warnings sent to the log are collected by the fixture, and many tests count them, so each
 * expected problem must be reported once and not repeated. Where a file is to be damaged or locked
 * at opening, the store that wrote it is closed first, so that the file alone holds its saves.
 */
#include "engine/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"

#include <sqlite3.h>

namespace fs = std::filesystem;
using eng::Store;
using eng::StoreValue;

namespace {

class StoreTest : public ::testing::Test {
  protected:
    // The folder is made fresh for each test, so no file, journal or set-aside copy of one test
    // can be seen by another. The sink captures `this` and keeps warnings alone, so informational
    // log lines do not disturb the counts.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "wg-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        eng::log::setSink([this](eng::log::Level level, const std::string& text) {
            if (level == eng::log::Level::Warning) warnings_.push_back(text);
        });
    }
    void TearDown() override {
        // The sink points into this fixture, so it is taken out before the fixture goes; a later
        // log line would otherwise write into a destroyed vector.
        eng::log::setSink({});
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(dir_, ec);
    }
    fs::path file() const { return dir_ / Store::kDefaultFileName; }
    static void writeFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const fs::path& path) {
        // Binary mode and stream-buffer iterators take every byte as it is, which the comparisons
        // of set-aside files rely on. A file that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // The root page of a table or index, from the file's schema.
    static int rootPage(const fs::path& file, const char* name) {
        // Opens a connection of its own and closes it again before returning, so callers can edit
        // the file's bytes afterwards. A name that is not in the schema gives 0, which
        // `dropLastCell` refuses.
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, name, -1, SQLITE_STATIC);
        int page = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : 0;
        sqlite3_finalize(q);
        sqlite3_close(db);
        return page;
    }
    // Drops the last cell of a one-page b-tree cleanly (its space becomes free space), so the page
    // itself stays well-formed and only the b-tree loses an entry.
    static void dropLastCell(const fs::path& file, int page) {
        // Page 1 is refused as well as the "not found" 0, since its b-tree header comes after the
        // 100-byte file header and the offsets below would be wrong. An ASSERT here leaves only
        // this helper; the calling test runs on, already marked as failed.
        ASSERT_GT(page, 1);
        std::string b = readFile(file);
        // SQLite keeps two-byte numbers with the high byte first. Going through unsigned char
        // stops a byte of 0x80 or more from being sign-extended: 0x0F 0xA0 reads as 4000.
        auto u16 = [&](size_t at) {
            return static_cast<unsigned>(static_cast<unsigned char>(b[at])) << 8 |
                   static_cast<unsigned char>(b[at + 1]);
        };
        auto put16 = [&](size_t at, unsigned v) {
            b[at] = static_cast<char>(v >> 8);
            b[at + 1] = static_cast<char>(v & 0xff);
        };
        // Pages count from 1, so page 3 begins at byte 8192. The arithmetic here assumes pages of
        // 4096 bytes.
        const size_t off = static_cast<size_t>(page - 1) * 4096;
        ASSERT_LE(off + 4096, b.size());
        // In the page header the cell count is at byte 3 and the start of the cell contents at
        // byte 5; a leaf's array of two-byte cell pointers, in key order, follows at byte 8. With
        // 5 cells the last pointer is therefore at byte 8 + 2 * 4 = 16.
        unsigned cells = u16(off + 3), start = u16(off + 5);
        ASSERT_GE(cells, 2u);
        // Contents grow down from the end of the page, so the newest cell lies lowest, at `start`.
        // Only if the last key in order is also that cell can it be dropped by moving `start` up,
        // with no hole left between other cells.
        ASSERT_EQ(u16(off + 8 + 2 * (cells - 1)), start) << "the last cell is not the newest";
        unsigned next = 4096;
        // The lowest of the remaining cells marks where the contents begin once the last is gone.
        // If cells lie at 4060, 4020 and 3980, with 3980 the last, `next` becomes 4020 and bytes
        // 3980 to 4019 are cleared.
        for (unsigned i = 0; i + 1 < cells; ++i) next = std::min(next, u16(off + 8 + 2 * i));
        std::fill(b.begin() + static_cast<long>(off + start), b.begin() + static_cast<long>(off + next),
                  '\0');
        // Pointer, count and content start change together; a page where they disagreed would be
        // malformed in itself, and the damage would no longer be just a missing entry.
        put16(off + 8 + 2 * (cells - 1), 0);
        put16(off + 3, cells - 1);
        put16(off + 5, next);
        writeFile(file, b);
    }
    // Copies what the store committed to its write-ahead journal into the file, as its closing
    // would: bytes of the file are then the saved state.
    static void copyJournalIntoFile(const fs::path& file) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Bytes read back through a connection of their own, not through the store under test.
    static std::map<std::string, std::string> rowsInFile(const fs::path& file) {
        std::map<std::string, std::string> rows;
        sqlite3* db = nullptr;
        // Read-only, so looking at the file cannot create or change it. If the table is missing,
        // the statement stays null, the loop is skipped and the map comes back empty. Values
        // arrive as text whatever their type, so an int 1 and a true both compare as "1".
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &q, nullptr);
            while (q && sqlite3_step(q) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))] =
                    reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        return rows;
    }

    fs::path dir_;
    std::vector<std::string> warnings_;
};

TEST_F(StoreTest, KeysNeverWrittenReadAsDefaults) {
    auto store = Store::open(dir_);
    EXPECT_TRUE(store->persistent());
    EXPECT_FALSE(store->boolFor("isMusicOn"));
    EXPECT_EQ(store->intFor("Which_Phase_Done_3"), 0);
    EXPECT_EQ(store->floatFor("AdScaleRatio"), 0.0f);
    EXPECT_EQ(store->stringFor("name"), "");
    // Asked after the reads above, to show that reading a missing key does not create it.
    EXPECT_FALSE(store->contains("isMusicOn"));
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(StoreTest, ValuesReadBackAsTheirTypeAndConvert) {
    struct Case {
        StoreValue value;
        bool asBool;
        int asInt;
        float asFloat;
        std::string asString;
    };
    // Each row is one stored value and how every getter must see it. Numbers are true when not
    // zero, even 0.5, whose int is 0; fractions are cut towards zero, so -2.75 gives -2. Text is
    // more particular: "12" gives the int 12 but the bool false, while "true" gives true but the
    // int 0. The fractions are exact in binary, so plain equality holds for them.
    const std::vector<Case> cases = {
        {true, true, 1, 1.0f, "true"},
        {false, false, 0, 0.0f, "false"},
        {42, true, 42, 42.0f, "42"},
        {-7, true, -7, -7.0f, "-7"},
        {0.5f, true, 0, 0.5f, "0.5"},
        {-2.75f, true, -2, -2.75f, "-2.75"},
        {std::string("12"), false, 12, 12.0f, "12"},
        {std::string("true"), true, 0, 0.0f, "true"},
        {std::string("not a number"), false, 0, 0.0f, "not a number"},
    };
    auto store = Store::open(dir_);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The same key is written each time, so a value also has to replace one of another type.
        // The getters convert, while `find` must still give the value in the type it was set with.
        store->set("k", cases[i].value);
        EXPECT_EQ(store->boolFor("k"), cases[i].asBool);
        EXPECT_EQ(store->intFor("k"), cases[i].asInt);
        EXPECT_EQ(store->floatFor("k"), cases[i].asFloat);
        EXPECT_EQ(store->stringFor("k"), cases[i].asString);
        ASSERT_NE(store->find("k"), nullptr);
        EXPECT_EQ(*store->find("k"), cases[i].value);
    }
}

TEST_F(StoreTest, ReopeningKeepsFlushedValuesWithTheirTypes) {
    // Keys full of quotes and SQL travel as parameters, never as statement text.
    const std::string hostile = "x'); DROP TABLE entries; --";
    {
        auto store = Store::open(dir_);
        store->setBool("isMusicOn", true);
        store->setInt("Which_Phase_Done_1", 1);
        store->setFloat("AdScaleRatio", 0.8125f);
        store->setString("name", "O'Brien \"quoted\"");
        store->setString(hostile, hostile);
        store->setInt("gone", 5);
        // "gone" is flushed before it is removed, so the second flush has to delete a row that is
        // already in the file, not merely forget a pending write.
        ASSERT_TRUE(store->flush());
        store->remove("gone");
        ASSERT_TRUE(store->flush());
    }
    auto store = Store::open(dir_);
    EXPECT_EQ(*store->find("isMusicOn"), StoreValue(true));
    EXPECT_EQ(*store->find("Which_Phase_Done_1"), StoreValue(1));
    EXPECT_EQ(*store->find("AdScaleRatio"), StoreValue(0.8125f));
    EXPECT_EQ(store->stringFor("name"), "O'Brien \"quoted\"");
    EXPECT_EQ(store->stringFor(hostile), hostile);
    EXPECT_FALSE(store->contains("gone"));
    // Two music and phase keys, the ratio, the name and the hostile key make five; a sixth would
    // mean that the removed key had come back.
    EXPECT_EQ(store->entries().size(), 5u);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(StoreTest, ProcessKilledRightAfterFlushKeepsTheValue) {
    // The store is opened and written in the child alone, and the parent opens its own only after
    // the child has ended, so no SQLite connection is shared across the fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = Store::open(dir_);
        store->setInt("Which_Phase_Done_4", 1);
        store->setString("isGameLaunchFirstTime", "yes");
        bool ok = store->flush();
        store->setInt("unflushed", 9);  // never flushed: the kill must lose it
        // _exit leaves without returning into the test runner, which the child has a copy of. The
        // codes tell the causes apart: 3 for a failed flush, 4 for a kill that did not work.
        if (!ok) _exit(3);
        // SIGKILL cannot be caught, so no destructor runs and the store gets no chance to save or
        // tidy up on the way out.
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An ordinary exit means that the child never reached the kill, and the values below would
    // prove nothing about it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    auto store = Store::open(dir_);
    EXPECT_EQ(store->intFor("Which_Phase_Done_4"), 1);
    EXPECT_EQ(store->stringFor("isGameLaunchFirstTime"), "yes");
    EXPECT_FALSE(store->contains("unflushed"));
    EXPECT_TRUE(warnings_.empty());
}

// Saves go to a journal beside the file while the game runs; closing puts them into the file, so
// that the file alone (copied, backed up, read from a folder that cannot be written) holds them.
TEST_F(StoreTest, ClosingLeavesEverySaveInTheFileAlone) {
    {
        auto store = Store::open(dir_);
        for (int i = 1; i <= 12; ++i) {
            store->setInt("Which_Phase_Done_" + std::to_string(i), i);
            ASSERT_TRUE(store->flush());
        }
        store->setString("isGameLaunchFirstTime", "no");
        ASSERT_TRUE(store->flush());
    }
    // With these side files gone, no save can still be waiting outside the database file.
    for (const char* journal : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(dir_ / (std::string(Store::kDefaultFileName) + journal))) << journal;
    const fs::path alone = dir_ / "alone";
    fs::create_directories(alone);
    // The copy goes to a folder of its own, so what the second store reads can have come from this
    // one file only.
    fs::copy_file(file(), alone / Store::kDefaultFileName);
    auto store = Store::open(alone);
    EXPECT_EQ(store->intFor("Which_Phase_Done_12"), 12);
    EXPECT_EQ(store->stringFor("isGameLaunchFirstTime"), "no");
    EXPECT_TRUE(warnings_.empty());
}

// A browser keeps the file alone, copied while the game runs: settled, it holds every save.
TEST_F(StoreTest, SettledWhileOpenTheFileAloneHoldsEverySave) {
    auto store = Store::open(dir_);
    for (int i = 1; i <= 3; ++i) {
        store->setInt("Which_Phase_Done_" + std::to_string(i), i);
        ASSERT_TRUE(store->flush());
    }
    store->setString("isGameLaunchFirstTime", "no");
    ASSERT_TRUE(store->flush());
    // The store stays open through the copy, so it is this call, not the work done at closing,
    // that has to bring the saves into the file.
    ASSERT_TRUE(store->settleIntoFile());
    const fs::path alone = dir_ / "alone";
    fs::create_directories(alone);
    fs::copy_file(file(), alone / Store::kDefaultFileName);
    auto copy = Store::open(alone);
    EXPECT_EQ(copy->intFor("Which_Phase_Done_3"), 3);
    EXPECT_EQ(copy->stringFor("isGameLaunchFirstTime"), "no");
    // The game goes on saving after it.
    store->setInt("Which_Phase_Done_4", 4);
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(StoreTest, DamagedFileIsSetAsideAndTheGameStartsFromDefaults) {
    struct Case {
        const char* what;
        void (*damage)(const fs::path& file);
    };
    // Each function gets the path of the state file in an empty folder and leaves something
    // unusable there. Those that need a real saved state first open a store and close it again
    // before touching the bytes.
    const Case cases[] = {
        {"text instead of a database",
         [](const fs::path& f) { writeFile(f, std::string(4096, 'x') + "not a saved state"); }},
        {"a database with another table shape",
         [](const fs::path& f) {
             // SQLite takes an empty file as a new database, so the odd table below is made in a
             // perfectly valid file, and only its shape is wrong.
             writeFile(f, "");
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE entries (something)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a saved state with a damaged page",
         [](const fs::path& f) {
             {
                 auto store = Store::open(f.parent_path());
                 for (int i = 0; i < 400; ++i)
                     store->setString("key" + std::to_string(i), std::string(40, 'v'));
                 ASSERT_TRUE(store->flush());
             }
             std::string bytes = readFile(f);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Overwrites bytes 4104 to 8291: page 2 after its first 8 bytes, and the first 100
             // bytes of page 3, its header among them. Page 1 is left alone, so the file still
             // begins as a database.
             std::fill(bytes.begin() + 4096 + 8, bytes.begin() + 2 * 4096 + 100, '\xee');
             writeFile(f, bytes);
         }},
        {"a folder where the file should be", [](const fs::path& f) { fs::create_directory(f); }},
        {"an index that misses a row (a quick check passes it; every later save would fail)",
         [](const fs::path& f) {
             {
                 auto store = Store::open(f.parent_path());
                 for (int i = 0; i < 5; ++i) store->setInt("Which_Phase_Done_" + std::to_string(i), 1);
                 ASSERT_TRUE(store->flush());
             }
             dropLastCell(f, rootPage(f, "sqlite_autoindex_entries_1"));
         }},
        {"a view where the table should be (it reads but takes no writes)",
         [](const fs::path& f) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE VIEW entries AS SELECT 'Level' AS key, 'int' AS type, 3 AS value",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // A fresh folder for each case keeps the set-aside name at plain ".damaged"; a leftover
        // from the case before would lead to a numbered name.
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
        warnings_.clear();
        c.damage(file());
        // A folder has no bytes to compare, so for that case only the existence of the set-aside
        // entry is checked.
        const bool wasFile = fs::is_regular_file(file());
        const std::string before = wasFile ? readFile(file()) : "";

        {
            auto store = Store::open(dir_);
            // One warning covers the whole opening and names where the old file went. The store
            // then works on a new, empty file and is persistent, not a fallback in memory.
            ASSERT_EQ(warnings_.size(), 1u);
            EXPECT_NE(warnings_[0].find(".damaged"), std::string::npos) << warnings_[0];
            EXPECT_TRUE(store->persistent());
            EXPECT_TRUE(store->entries().empty());
            store->setBool("isSoundOn", true);
            EXPECT_TRUE(store->flush());
        }
        fs::path aside = dir_ / (std::string(Store::kDefaultFileName) + ".damaged");
        ASSERT_TRUE(fs::exists(aside));
        if (wasFile) {
            EXPECT_EQ(readFile(aside), before);
        }

        // The replacement must itself pass the check at opening: the new value is there and the
        // count of warnings stays at one.
        auto again = Store::open(dir_);
        EXPECT_TRUE(again->boolFor("isSoundOn"));
        EXPECT_EQ(warnings_.size(), 1u);
    }
}

TEST_F(StoreTest, DamageFoundByASaveMovesTheFileAsideAndKeepsEveryValueInAFreshOne) {
    auto store = Store::open(dir_);
    for (int i = 1; i <= 12; ++i) store->setInt("Which_Phase_Done_" + std::to_string(i), 1);
    ASSERT_TRUE(store->flush());
    // The table's page is broken under the running game; the change counter tells the open
    // connection to read the file again.
    copyJournalIntoFile(file());
    // Pages still in the journal would be read in place of the file's own and hide the damage, so
    // this comes after the journal has been copied in and emptied.
    std::string bytes = readFile(file());
    const size_t table = static_cast<size_t>(rootPage(file(), "entries") - 1) * 4096;
    // The first byte of a b-tree page says what kind it is, and 0x42 is none of the kinds SQLite
    // knows. Byte 27 is the lowest byte of the change counter in the file header.
    bytes[table] = '\x42';
    bytes[27] = static_cast<char>(bytes[27] + 1);
    // Rewrites the existing file in place instead of putting another in its stead, so the
    // connection the store has open meets the changed bytes.
    writeFile(file(), bytes);

    store->setString("isGameLaunchFirstTime", "no");
    EXPECT_TRUE(store->flush());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("damaged"), std::string::npos) << warnings_[0];
    // A second save shows that the store has gone over to the fresh file: it succeeds, adds no
    // warning, and the new 2 is what the file holds below.
    store->setInt("Which_Phase_Done_1", 2);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(warnings_.size(), 1u);

    const auto rows = rowsInFile(file());
    // Twelve phases and the launch flag. Eleven of the phases were not touched after the damage,
    // so they can only be here because the store wrote all it held, not just the pending change.
    EXPECT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows.at("Which_Phase_Done_1"), "2");
    EXPECT_EQ(rows.at("Which_Phase_Done_12"), "1");
    EXPECT_EQ(rows.at("isGameLaunchFirstTime"), "no");
    EXPECT_EQ(readFile(dir_ / (std::string(Store::kDefaultFileName) + ".damaged")), bytes);
}

TEST_F(StoreTest, LockHeldElsewhereFailsTheSaveAtOnceWithItsReasonAndItIsTriedAgainLater) {
    auto store = Store::open(dir_);
    store->setInt("Which_Phase_Done_2", 1);
    ASSERT_TRUE(store->flush());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
    // store's next save is certain to meet it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->setInt("Which_Phase_Done_3", 1);
    EXPECT_FALSE(store->flush());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("locked"), std::string::npos) << warnings_[0];
    // "not an error" is SQLite's text for success; it would turn up if the message were fetched
    // after some later call had replaced the failed one's.
    EXPECT_EQ(warnings_[0].find("not an error"), std::string::npos) << warnings_[0];
    for (int i = 0; i < 100; ++i) store->retryPending();
    EXPECT_EQ(warnings_.size(), 1u);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Nothing has been written yet: the lock's end alone saves nothing, and the value waits for a
    // retry. The loop below does not sleep, so the retry must come within 100 calls.
    EXPECT_EQ(rowsInFile(file()).count("Which_Phase_Done_3"), 0u);
    for (int i = 0; i < 100; ++i) store->retryPending();
    EXPECT_EQ(rowsInFile(file()).at("Which_Phase_Done_3"), "1");
    EXPECT_FALSE(fs::exists(dir_ / (std::string(Store::kDefaultFileName) + ".damaged")));
}

// Another process holding the file's lock, as a second copy of the game or a backup tool would:
// it takes the lock (running `underLock` while it holds it), then commits and lets go after
// `holdMs`, or once `release` is called when `holdMs` is negative.
class LockHolder {
  public:
    using Work = std::function<bool(sqlite3*)>;
    // Returns only when the child has answered or died, so the lock's state is known from then on.
    // `locked` carries the answer to the test and `go` the release to the child. The child is a
    // fork, so no store should be open in the test when a holder is made; the tests here open
    // theirs afterwards.
    LockHolder(const fs::path& file, int holdMs, const Work& underLock) {
        int locked[2], go[2];
        if (pipe(locked) != 0 || pipe(go) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(locked[0]);
            // The child gives up its own copy of the writing end; while it held one, its read
            // below would never see the pipe close.
            close(go[1]);
            sqlite3* db = nullptr;
            bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                      sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            ok = ok && underLock(db);
            char answer = ok ? 'y' : 'n';
            // The write stands first in the condition so that a failure is reported too, as 'n'.
            // It comes after `underLock`, so a 'y' means that the changes are made but not yet
            // committed.
            ok = write(locked[1], &answer, 1) == 1 && ok;
            if (holdMs >= 0) {
                usleep(static_cast<useconds_t>(holdMs) * 1000);
            } else {
                (void)!read(go[0], &answer, 1);  // the test closing its end lets go
            }
            ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            // Ends the child here, before it can run the rest of the test or this object's
            // destructor. The exit status carries the result of the commit to `release`.
            _exit(ok ? 0 : 1);
        }
        // With the parent's copy of this end closed, a child that dies before answering makes the
        // read return 0, and `held_` stays false instead of the test hanging.
        close(locked[1]);
        close(go[0]);
        release_ = go[1];
        char answer = 0;
        held_ = pid_ > 0 && read(locked[0], &answer, 1) == 1 && answer == 'y';
        close(locked[0]);
    }
    ~LockHolder() { release(); }
    bool held() const { return held_; }
    // Returns once the other process has committed and ended; true if all went well there.
    bool release() {
        // Closing the pipe wakes a child that waits without limit. One with a time to hold ignores
        // it and sleeps on, so for 300 ms this call may block for what is left of them.
        if (release_ >= 0) close(release_);
        release_ = -1;
        if (pid_ <= 0) return false;
        int status = 0;
        const bool ended = waitpid(pid_, &status, 0) == pid_;
        // Forgetting the child makes a second call harmless, as when the destructor follows an
        // explicit release; that call returns false.
        pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// The statements are copied into the returned function, so it does not depend on the caller's
// list. They run in order and stop at the first failure; an empty list succeeds and just holds the
// lock.
LockHolder::Work writing(std::vector<std::string> statements) {
    return [statements](sqlite3* db) {
        for (const std::string& sql : statements)
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        return true;
    };
}

// The file a player has played on for a while, before another process locks it.
void saveEarlierProgress(const fs::path& folder) {
    // There is no flush: closing the store at the end of the function saves the six values and
    // leaves the file free to be locked.
    auto store = Store::open(folder);
    store->setBool("isGameLaunchFirstTime", true);
    store->setBool("isMusicOn", true);
    store->setInt("isReviewCancle", 0);
    store->setInt("Which_Phase_Done_1", 1);
    store->setInt("Which_Phase_Done_2", 1);
    store->setInt("Which_Phase_Done_3", 1);
}

TEST_F(StoreTest, LockHeldAtStartForLessThanTheOpeningsWaitIsWaitedFor) {
    saveEarlierProgress(dir_);
    // The inserted row becomes visible to others only at the commit, about 300 ms on. Reading it
    // below proves that the opening waited and did not settle for the earlier state.
    LockHolder other(file(), 300, writing({"INSERT INTO entries VALUES ('Which_Phase_Done_4', 'int', 1)"}));
    ASSERT_TRUE(other.held());

    auto store = Store::open(dir_);
    EXPECT_TRUE(warnings_.empty()) << warnings_[0];
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->intFor("Which_Phase_Done_4"), 1);
    store->setInt("Which_Phase_Done_5", 1);
    EXPECT_TRUE(store->flush());
    ASSERT_TRUE(other.release());
    const auto rows = rowsInFile(file());
    EXPECT_EQ(rows.at("Which_Phase_Done_3"), "1");
    EXPECT_EQ(rows.at("Which_Phase_Done_4"), "1");
    EXPECT_EQ(rows.at("Which_Phase_Done_5"), "1");
}

// The lock outlasts the opening's wait: the run goes on from what the file held, and once the lock
// is gone the file gets this run's changes over whatever the other process wrote meanwhile.
TEST_F(StoreTest, LockHeldAtStartForLongerThanTheOpeningsWaitIsOutlivedAndNothingOfTheRunIsLost) {
    const std::string name = Store::kDefaultFileName;
    for (const bool closesAtOnce : {false, true}) {
        SCOPED_TRACE(closesAtOnce ? "the store is closed as soon as the lock is gone" : "the run goes on");
        // Names a URI would read otherwise.
        const fs::path folder = dir_ / (closesAtOnce ? "closed #1" : "running 100%?");
        const fs::path path = folder / name;
        // The folder does not exist yet; opening the store creates it.
        saveEarlierProgress(folder);
        warnings_.clear();
        LockHolder other(path, -1,
                         writing({"UPDATE entries SET value = 0 WHERE key = 'isMusicOn'",
                                  "INSERT INTO entries VALUES ('Which_Phase_Done_5', 'int', 1)"}));
        ASSERT_TRUE(other.held());

        auto store = Store::open(folder);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("locked"), std::string::npos) << warnings_[0];
        // What the file held is what the run starts from: the game does not take it for a first launch.
        EXPECT_TRUE(store->boolFor("isGameLaunchFirstTime"));
        EXPECT_EQ(store->intFor("Which_Phase_Done_3"), 1);

        store->setInt("Which_Phase_Done_4", 1);
        // True is what the run had read already, yet it must count as a change: the other process
        // is about to commit 0 for this key, and the run's value has to win.
        store->setBool("isMusicOn", true);
        store->remove("isReviewCancle");
        // The save fails but stays pending, and neither it nor the retries warn again, as the
        // count at the end shows.
        EXPECT_FALSE(store->flush());
        for (int i = 0; i < 100; ++i) store->retryPending();
        ASSERT_TRUE(other.release());
        if (closesAtOnce) {
            // No retry happens between the lock's end and this, so closing the store must by
            // itself bring the pending changes together with the other process's rows.
            store.reset();
        } else {
            for (int i = 0; i < 100; ++i) store->retryPending();
            EXPECT_TRUE(store->persistent());
            EXPECT_EQ(store->intFor("Which_Phase_Done_5"), 1);
            EXPECT_TRUE(store->boolFor("isMusicOn"));
            EXPECT_FALSE(store->contains("isReviewCancle"));
        }

        const auto rows = rowsInFile(path);
        // Six earlier rows, less the removed one, plus one from each side make seven.
        // `Which_Phase_Done_5` is the other process's and survives, while its 0 for `isMusicOn`
        // does not.
        const std::map<std::string, std::string> want = {
            {"isGameLaunchFirstTime", "1"}, {"isMusicOn", "1"},          {"Which_Phase_Done_1", "1"},
            {"Which_Phase_Done_2", "1"},    {"Which_Phase_Done_3", "1"}, {"Which_Phase_Done_4", "1"},
            {"Which_Phase_Done_5", "1"},
        };
        EXPECT_EQ(rows, want);
        EXPECT_EQ(warnings_.size(), 1u);
        EXPECT_FALSE(fs::exists(folder / (name + ".damaged")));
    }
}

TEST_F(StoreTest, FileDamagedUnderTheLockIsSetAsideOnceItIsGoneAndTheRunsValuesGoToAFreshOne) {
    saveEarlierProgress(dir_);
    warnings_.clear();
    // Looked up before the lock is taken, since it needs a connection to the file.
    const int index = rootPage(file(), "sqlite_autoindex_entries_1");
    LockHolder other(file(), -1, writing({}));
    ASSERT_TRUE(other.held());
    // Damaged from here: a write of the holder's own would let go of its lock when its file closes.
    dropLastCell(file(), index);
    const std::string damaged = readFile(file());

    auto store = Store::open(dir_);
    store->setInt("Which_Phase_Done_4", 1);
    EXPECT_FALSE(store->flush());
    ASSERT_TRUE(other.release());
    for (int i = 0; i < 100; ++i) store->retryPending();
    // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files.
    EXPECT_TRUE(readFile(dir_ / (std::string(Store::kDefaultFileName) + ".damaged")) == damaged);
    const auto rows = rowsInFile(file());
    EXPECT_EQ(rows.at("Which_Phase_Done_4"), "1");
    // This value was never set in this run. It reaches the fresh file because the store had read
    // it from the old one at opening, while the lock was still held.
    EXPECT_EQ(rows.at("Which_Phase_Done_3"), "1");
    // The first warning is about the lock and the second about the damage, which comes to light
    // only when the store can get at the file again.
    ASSERT_EQ(warnings_.size(), 2u) << warnings_[0];
    EXPECT_NE(warnings_[1].find("damaged"), std::string::npos) << warnings_[1];
}

TEST_F(StoreTest, LockHeldForTheWholeRunWarnsOnceAndLeavesTheFileAsItIs) {
    saveEarlierProgress(dir_);
    warnings_.clear();
    LockHolder other(file(), -1, writing({"INSERT INTO entries VALUES ('Which_Phase_Done_5', 'int', 1)"}));
    ASSERT_TRUE(other.held());
    {
        // The inner scope closes the store while the lock is still held, so even its last attempt
        // to save fails, and that too must pass without another warning.
        auto store = Store::open(dir_);
        store->setInt("Which_Phase_Done_4", 1);
        EXPECT_FALSE(store->flush());
        for (int i = 0; i < 100; ++i) store->retryPending();
        EXPECT_FALSE(store->flush());
        EXPECT_EQ(store->intFor("Which_Phase_Done_4"), 1);
    }
    ASSERT_TRUE(other.release());
    EXPECT_EQ(warnings_.size(), 1u);
    const auto rows = rowsInFile(file());
    // The run's own value is given up, though it could be read until the store closed. What the
    // other process committed is left untouched.
    EXPECT_EQ(rows.count("Which_Phase_Done_4"), 0u);
    EXPECT_EQ(rows.at("Which_Phase_Done_5"), "1");
    EXPECT_EQ(rows.at("Which_Phase_Done_3"), "1");
}

TEST_F(StoreTest, HealthyFileWithAFolderForItsJournalIsKeptAndUsed) {
    {
        auto store = Store::open(dir_);
        store->setInt("Which_Phase_Done_5", 1);
    }
    // SQLite names its rollback journal after the database with "-journal" added, so the folder
    // takes that name while the database itself is sound. The obstacle may cost a warning but must
    // not be taken for damage.
    fs::path journal = file();
    journal += "-journal";
    fs::create_directory(journal);

    auto store = Store::open(dir_);
    EXPECT_EQ(store->intFor("Which_Phase_Done_5"), 1);
    store->setInt("Which_Phase_Done_6", 1);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(rowsInFile(file()).at("Which_Phase_Done_6"), "1");
    EXPECT_FALSE(fs::exists(dir_ / (std::string(Store::kDefaultFileName) + ".damaged")));
    EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(StoreTest, ValuesNotOfTheirTypeAreIgnoredWithOneWarningAndKeptInTheFile) {
    // A file edited by hand or by another program: each row is (type, value as SQL); `want` is
    // what the key reads as, or nothing when the row cannot be a value of its type.
    struct Case {
        const char* type;
        const char* value;
        std::optional<StoreValue> want;
    };
    // Text that spells a value of the type is accepted, and so is 2.0 as an int, being whole. Out
    // of range is refused: 5000000000 is above 2147483647, 1e300 is above the largest float, about
    // 3.4e38, and 9e999 becomes infinity. For a string, NULL reads as empty, where an int refuses
    // it.
    const Case cases[] = {
        {"int", "42", StoreValue(42)},
        {"int", "'17'", StoreValue(17)},
        {"int", "2.0", StoreValue(2)},
        {"int", "5000000000", std::nullopt},
        {"int", "1.5e300", std::nullopt},
        {"int", "'many'", std::nullopt},
        {"int", "NULL", std::nullopt},
        {"int", "X'01'", std::nullopt},
        {"bool", "1", StoreValue(true)},
        {"bool", "'true'", StoreValue(true)},
        {"bool", "'false'", StoreValue(false)},
        {"bool", "'yes'", std::nullopt},
        {"float", "0.25", StoreValue(0.25f)},
        {"float", "'1.5'", StoreValue(1.5f)},
        {"float", "3", StoreValue(3.0f)},
        {"float", "1e300", std::nullopt},
        {"float", "9e999", std::nullopt},
        {"float", "'nan'", std::nullopt},
        {"string", "12", StoreValue(std::string("12"))},
        {"string", "NULL", StoreValue(std::string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
        {
            auto store = Store::open(dir_);
            store->setInt("other", 7);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        // Written by direct SQL because the store's setters could not produce such rows. `value`
        // goes in unquoted, so the quotes in the table above decide whether it is text or a
        // number.
        std::string sql = std::string("INSERT INTO entries VALUES ('k', '") + c.type + "', " + c.value + ")";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        warnings_.clear();
        auto store = Store::open(dir_);
        // A bad row costs only its own key; the others in the file still load.
        EXPECT_EQ(store->intFor("other"), 7);
        const StoreValue* got = store->find("k");
        if (c.want) {
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(*got, *c.want);
            EXPECT_TRUE(warnings_.empty());
        } else {
            EXPECT_EQ(got, nullptr);
            ASSERT_EQ(warnings_.size(), 1u);
            EXPECT_NE(warnings_[0].find("not of their type"), std::string::npos) << warnings_[0];
            // Saving other keys leaves the row as it was; the file is not the store's to repair.
            store->setInt("other", 8);
            ASSERT_TRUE(store->flush());
            ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db, "SELECT count(*) FROM entries WHERE key = 'k'", -1, &q, nullptr);
            ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(q, 0), 1);
            sqlite3_finalize(q);
            sqlite3_close(db);
        }
    }
}

TEST_F(StoreTest, SecondDamageDoesNotOverwriteTheFirstSetAside) {
    writeFile(file(), std::string(2048, 'a'));
    // The store is a temporary and closes at the end of the statement, so the file it made in
    // place of the damaged one is free to be overwritten next.
    Store::open(dir_);
    writeFile(file(), std::string(2048, 'b'));
    Store::open(dir_);
    const std::string name = Store::kDefaultFileName;
    EXPECT_EQ(readFile(dir_ / (name + ".damaged")), std::string(2048, 'a'));
    EXPECT_EQ(readFile(dir_ / (name + ".damaged-2")), std::string(2048, 'b'));
}

TEST_F(StoreTest, UnwritableFolderKeepsValuesInMemoryWithOneWarning) {
    // A path below a plain file cannot be created, whoever runs the test.
    writeFile(dir_ / "plain", "x");
    auto store = Store::open(dir_ / "plain" / "data");
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("cannot be written"), std::string::npos) << warnings_[0];
    EXPECT_FALSE(store->persistent());
    store->setInt("Which_Phase_Done_2", 1);
    // The save fails each time, yet the values stay readable and the one warning from the opening
    // is not repeated.
    EXPECT_FALSE(store->flush());
    store->setInt("Which_Phase_Done_3", 1);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(store->intFor("Which_Phase_Done_2"), 1);
    EXPECT_EQ(store->intFor("Which_Phase_Done_3"), 1);
    EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(StoreTest, JsonHoldsEveryKeyAsItsType) {
    auto store = Store::inMemory();
    store->setBool("b", true);
    store->setInt("i", 3);
    store->setFloat("f", 0.25f);
    store->setString("s", "text");
    // A store meant to be in memory reports success here, unlike one that fell back to memory
    // because its folder could not be used.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(store->toJson(), nlohmann::json::parse(R"({"b": true, "i": 3, "f": 0.25, "s": "text"})"));
}

TEST_F(StoreTest, SharedStoreIsInMemoryUntilOneIsInstalled) {
    // Drops whatever store an earlier test may have installed, so this one starts from the
    // in-memory default.
    Store::installShared(nullptr);
    Store::shared().setInt("x", 1);
    EXPECT_FALSE(Store::shared().persistent());
    EXPECT_EQ(Store::shared().intFor("x"), 1);

    auto opened = Store::open(dir_);
    // Ownership moves into the shared slot on the next line, so the address is kept first for the
    // comparison.
    Store* raw = opened.get();
    Store::installShared(std::move(opened));
    EXPECT_EQ(&Store::shared(), raw);
    // The 1 set before belonged to the in-memory store; installing another does not carry its
    // values over.
    EXPECT_EQ(Store::shared().intFor("x"), 0);
    Store::shared().setInt("x", 2);
    Store::installShared(nullptr);  // flushes and closes the file's store
    EXPECT_EQ(Store::open(dir_)->intFor("x"), 2);
    // Leaves the shared slot without a store on this folder, which the teardown is about to
    // delete.
    Store::installShared(nullptr);
}

TEST(StoreValueText, ParsesEachTypeAndRejectsWrongText) {
    struct Case {
        eng::StoreType type;
        const char* text;
        bool ok;
        StoreValue value;
    };
    using T = eng::StoreType;
    // Parsing is stricter than the getters' conversions: it takes "17" as an int but refuses "1.5"
    // instead of cutting it to 1. Empty text is a valid string and not a valid int, and "nan" is
    // refused as a float. For refused text only the false result is checked, not what is left in
    // `v`.
    const Case cases[] = {
        {T::Bool, "true", true, true},  {T::Bool, "0", true, false},
        {T::Bool, "yes", false, false}, {T::Int, "17", true, 17},
        {T::Int, "1.5", false, 0},      {T::Int, "", false, 0},
        {T::Float, "0.1", true, 0.1f},  {T::Float, "nan", false, 0.0f},
        {T::Float, "x", false, 0.0f},   {T::String, "", true, std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StoreValue v;
        ASSERT_EQ(eng::parseStoreValue(c.type, c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    eng::StoreType t;
    EXPECT_TRUE(eng::parseStoreType("float", t));
    EXPECT_EQ(t, T::Float);
    EXPECT_FALSE(eng::parseStoreType("double", t));
}

}  // namespace
