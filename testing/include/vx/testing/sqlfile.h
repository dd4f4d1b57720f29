// SQLite files made and read with SQLite itself, so that a test checks our reading and writing
// against the real thing.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace vx::test {

// Runs the statements on the file (made if missing); a failure fails the test.
inline void Sql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The rows of a query, "|" between values and ";" between rows.
inline std::string SqlText(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string out;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* p, int n, char** v, char**) {
            auto* s = static_cast<std::string*>(p);
            for (int i = 0; i < n; ++i)
                *s += std::string(i ? "|" : (s->empty() ? "" : ";")) + (v[i] ? v[i] : "NULL");
            return 0;
        },
        &out, nullptr);
    sqlite3_close(db);
    return out;
}

} // namespace vx::test
