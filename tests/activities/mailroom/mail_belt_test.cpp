/*
 * Checks three building blocks of the mail room without running its scene: the cycle of parcel
 * depths, the picture name put together from a parcel's shape, class and colour, and the bounds of
 * the random number functions.
 */
#include "activities/mailroom/mail_belt.h"

#include "engine/kestrum/random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MailBelt, DepthsCycleFrom8To104)
{
    MailBelt belt(nullptr);
    std::vector<int> depths;
    for (int i = 0; i < 50; ++i) {
        depths.push_back(belt.nextDepth());
    }
    EXPECT_EQ(depths[0], 8);
    EXPECT_EQ(depths[1], 10);
    // Depth i is 8 + 2i, so index 48 gives 8 + 96 = 104 and the next call starts over.
    EXPECT_EQ(depths[48], 104);
    EXPECT_EQ(depths[49], 8) << "104 + 2 exceeds 105";
}

TEST(MailParcel, PictureNamesByShapeClassAndColour)
{
    struct Case {
        int colour, shape, cls;
        const char* name;
    };
    // Outgoing, toxic and classless parcels share the class letter U, a parcel without a shape
    // gets the square's letter, and the bubble wrap name carries neither shape nor colour.
    const Case cases[] = {
        {mailRed, mailRound, mailClass1, "ga4aPR_AR00"},       {mailBeige, mailTriangle, mailClass2, "ga4aPT_BL00"},
        {mailGreen, mailSquare, mailClass3, "ga4aPs_CG00"},    {mailPurple, mailCylinder, mailOutgoing, "ga4aPC_UU00"},
        {mailPink, mailRhomboid, mailToxic, "ga4aPH_UP00"},    {mailYellow, mailEnvelope, mailNoClass, "ga4aPE_UY00"},
        {mailBlue, mailNoShape, mailClass1, "ga4aPs_AB00"},    {mailNoColour, mailRound, mailClass1, "ga4aPR_AW00"},
        {mailRed, mailRound, mailBubbleWrap, "ga4aBW_000"},
    };
    for (const Case& c : cases) {
        MailParcelDescriptor d;
        d.colour = c.colour;
        d.shape = c.shape;
        d.cls = c.cls;
        EXPECT_STREQ(MailParcel::pictureName(d).chars(), c.name);
    }
}

TEST(MailRandom, IntsAndFloatsStayInTheirRanges)
{
    gameSrand(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // Both ends of randInt can be drawn, while randFloat is expected to stay below its upper
        // end.
        const int n = randInt(6, 7);
        ASSERT_TRUE(n == 6 || n == 7);
        sawLow |= n == 6;
        sawHigh |= n == 7;
        const float f = randFloat(0.0f, 1.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

} // namespace
