// A private ODBC data source for tests: an odbc.ini of its own (ODBCINI) naming a data source on
// the SQLite ODBC driver (Debian's libsqliteodbc, by its library's path, so that no driver
// registration is needed; by its registered name "SQLite3" when the library is elsewhere), over
// a database file the test makes. Set before the process first asks the driver manager for
// anything; the environment is given back afterwards.
#pragma once

#include <glob.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace vx::test {

class OdbcSource {
public:
    // name: the data source; database: the SQLite file it opens; folder: where odbc.ini goes.
    OdbcSource(const std::string& folder, const std::string& name, const std::string& database)
    {
        const char* old = std::getenv("ODBCINI");
        had_ = old != nullptr;
        if (old)
            old_ = old;
        ini_ = folder + "/odbc.ini";
        std::ofstream(ini_) << "[" << name << "]\nDriver=" << Driver() << "\nDatabase=" << database << "\nTimeout=2000\n";
        setenv("ODBCINI", ini_.c_str(), 1);
    }
    ~OdbcSource()
    {
        if (had_)
            setenv("ODBCINI", old_.c_str(), 1);
        else
            unsetenv("ODBCINI");
    }
    OdbcSource(const OdbcSource&) = delete;
    OdbcSource& operator=(const OdbcSource&) = delete;
    const std::string& ini() const { return ini_; }

private:
    static std::string Driver()
    {
        std::string found = "SQLite3";
        glob_t g{};
        if (glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &g) == 0 && g.gl_pathc > 0)
            found = g.gl_pathv[0];
        globfree(&g);
        return found;
    }

    std::string ini_, old_;
    bool had_ = false;
};

} // namespace vx::test
