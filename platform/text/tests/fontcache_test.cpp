// The font cache across many sizes, as text fitting asks for them.
#include "text_test_env.h"

#include <memory>
#include <vector>

namespace {

using vxtest::Desc;
using vxtest::TextTest;

TEST_F(TextTest, FontsInUseOutliveACacheFullOfSizes)
{
    auto held = vx::Font::Get(Desc(u"Liberation Sans", -100));
    ASSERT_TRUE(held);
    // More sizes than the cache keeps: the fonts nobody holds make room.
    for (LONG h = 10; h < 1400; h += 2) {
        auto f = vx::Font::Get(Desc(u"Liberation Sans", -h));
        ASSERT_TRUE(f) << h;
        EXPECT_EQ(f->FaceName(), u"Liberation Sans");
    }
    EXPECT_EQ(vx::Font::Get(Desc(u"Liberation Sans", -100)).get(), held.get());
    // The face chosen for a description does not depend on its size.
    EXPECT_EQ(vx::Font::Get(Desc(u"Arial", -37))->FaceName(), vx::Font::Get(Desc(u"Arial", -370))->FaceName());
}

} // namespace
