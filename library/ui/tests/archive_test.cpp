/*
 * Pins the fallbacks with no application object: transfer view, null document.
 */
#include "vx/archive/shelverapp.h"

#include <gtest/gtest.h>

TEST(ShelverApp, WithoutAnApplicationObjectTheTransferViewIsTheMode)
{
    EXPECT_EQ(GetViewMode(), VX_VIEW_TRANSFER);
    EXPECT_EQ(GetShelverDoc(), nullptr);
}
