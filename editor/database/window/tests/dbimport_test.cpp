// The import page's type check: which file columns each field type is offered.
#include "dbwindow_env.h"

#include "vx/dbwindow/dbimport.h"

namespace dbwtest {
namespace {

TEST(ImportCheck, ValuesByFieldType)
{
    vx::SetUserLocale("en_US");
    struct Case {
        const char* value;
        long type;
        bool fits;
    } cases[] = {
        {"12", 3, true},     {"12x", 3, false},   {"70000", 2, false}, {"-5", 16, true},
        {"300", 17, false},  {"1.5", 5, true},    {"2024-03-05", 7, true}, {"soon", 135, false},
        {"True", 11, true},  {"12.5", 131, true}, {"abc", 129, true},  {"abc", 202, true},
        // The narrow variable text takes text like the other text types.
        {"abc", 200, true},  {"", 200, true},     {"abc", 132, false}, {"abc", 205, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " as " + std::to_string(c.type));
        EXPECT_EQ(vx::dbwindow::ImportValueFits(U(c.value), c.type), c.fits);
    }
    vx::ResetUserLocale();
}

TEST(ImportCheck, ChoiceListsOfferOnlyFittingColumns)
{
    vx::SetUserLocale("en_US");
    const std::vector<CString> names = {u"Name", u"Age"};
    const std::vector<std::vector<CString>> lines = {{u"Name", u"Age"}, {u"Anna", u"31"}, {u"Béla", u"x"}};
    EXPECT_EQ(N(vx::dbwindow::ImportChoiceList(3, names, lines, true, u"(Nincs)")), "(Nincs)");
    EXPECT_EQ(N(vx::dbwindow::ImportChoiceList(200, names, lines, true, u"(Nincs)")), "(Nincs)|Name|Age");
    const std::vector<std::vector<CString>> numbers = {{u"Name", u"Age"}, {u"Anna", u"31"}};
    EXPECT_EQ(N(vx::dbwindow::ImportChoiceList(3, names, numbers, true, u"(Nincs)")), "(Nincs)|Age");
    // The header line counts when the file has none.
    EXPECT_EQ(N(vx::dbwindow::ImportChoiceList(3, names, numbers, false, u"(Nincs)")), "(Nincs)");
    vx::ResetUserLocale();
}

} // namespace
} // namespace dbwtest
