// The window frame's colours and behaviour, as both platforms' frames use them.
#include "ui/skin/skin_frame.h"

#include <gtest/gtest.h>

#include "ui/skin/hls_color.h"
#include "ui/skin/skin_palette.h"

namespace nox::ui {
namespace {

TEST(SkinColoursTest, TheBaseColourAndWhatDerivesFromIt) {
  const Rgb base = Rgb::FromColorRef(kSkinBaseColorRef);
  EXPECT_EQ(base, (Rgb{0, 105, 175}));
  EXPECT_EQ(RgbToHls(base), (Hls{144, 87, 255}));
  const SkinPalette palette = MakeSkinPalette(base);
  // Lightness 87 + (17850 - 70 * 87) / 100 = 204, hue and saturation kept.
  const Hls frame_light = RgbToHls(palette.frame_light);
  EXPECT_NEAR(frame_light.lightness, 204, 1);
  EXPECT_NEAR(frame_light.hue, 144, 1);
  EXPECT_EQ(frame_light.saturation, 255);
  // The highlighted face reaches full lightness: white.
  EXPECT_EQ(palette.button_face_highlighted, (Rgb{255, 255, 255}));
  // The active caption runs from darker at the top to lighter at the bottom, the inactive one
  // the other way round.
  EXPECT_LT(RgbToHls(palette.caption_active_top).lightness, RgbToHls(palette.caption_active_bottom).lightness);
  EXPECT_GT(RgbToHls(palette.caption_inactive_top).lightness, RgbToHls(palette.caption_inactive_bottom).lightness);
  EXPECT_EQ(palette.background, (Rgb{239, 249, 255}));
}

TEST(SkinColoursTest, AGreyBaseGivesGreysWhoseBytesAreTheirLightness) {
  const Rgb grey{128, 128, 128};
  EXPECT_EQ(RgbToHls(grey), (Hls{0, 128, 0}));
  const SkinPalette palette = MakeSkinPalette(grey);
  // The frame's colours keep the base's saturation; 128 + (17850 - 70 * 128) / 100 = 216 and
  // 128 + (20400 - 80 * 128) / 100 = 229. (The caption and the buttons add saturation, so
  // they take on the hue of a grey, red.)
  EXPECT_EQ(palette.frame_light, (Rgb{216, 216, 216}));
  EXPECT_EQ(palette.frame_top, (Rgb{229, 229, 229}));
}

TEST(SkinColoursTest, PrimariesKeepTheirHue) {
  struct Case {
    Rgb colour;
    Hls hls;
  };
  // Ties between the largest channels go to blue, then to green.
  const Case cases[] = {
      {{255, 0, 0}, {255, 127, 255}},   // 360 degrees is not above 360
      {{0, 255, 0}, {85, 127, 255}},    // 120 degrees
      {{0, 0, 255}, {170, 127, 255}},   // 240 degrees
      {{0, 255, 255}, {127, 127, 255}}, // cyan: blue wins the tie, 180 degrees
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue));
    EXPECT_EQ(RgbToHls(c.colour), c.hls);
  }
}

SkinFrame DialogFrame(int width) {
  SkinFrame frame({.system_menu = true, .maximize_box = false, .minimize_box = true});
  frame.LayOut(width);
  return frame;
}

TEST(SkinFrameTest, ButtonsOfTheDialogsStyleAndWithAMaximizeBox) {
  const SkinFrame dialog = DialogFrame(320);
  EXPECT_EQ(dialog.Button(kHitClose)->rect, (FrameRect{299, 6, 314, 20}));
  EXPECT_EQ(dialog.Button(kHitMinimize)->rect, (FrameRect{281, 6, 296, 20}));
  EXPECT_FALSE(dialog.Button(kHitMaximize)->enabled);

  SkinFrame full({.system_menu = true, .maximize_box = true, .minimize_box = true});
  full.LayOut(320);
  EXPECT_EQ(full.Button(kHitClose)->rect, (FrameRect{299, 6, 314, 20}));
  EXPECT_EQ(full.Button(kHitMaximize)->rect, (FrameRect{281, 6, 296, 20}));
  EXPECT_EQ(full.Button(kHitMinimize)->rect, (FrameRect{263, 6, 278, 20}));
}

TEST(SkinFrameTest, HitTest) {
  const SkinFrame frame = DialogFrame(320);
  constexpr int kClient = 1;
  struct Case {
    int x, y, code;
  };
  const Case cases[] = {
      {305, 10, kHitClose},    {299, 6, kHitClose},     {314, 10, kHitCaption},  // right edge is outside
      {290, 10, kHitMinimize}, {297, 10, kHitCaption},  {10, 23, kHitCaption},
      {10, 24, kClient},       {305, 20, kHitCaption},  {305, 100, kClient},
  };
  for (const Case& c : cases) EXPECT_EQ(frame.HitTest(c.x, c.y, kClient), c.code) << c.x << "," << c.y;
}

TEST(SkinFrameTest, OnlyAReleaseOverThePressedButtonActs) {
  SkinFrame frame = DialogFrame(320);
  EXPECT_EQ(frame.ButtonDown(kHitMinimize), SkinFrame::PressAction::kShowButton);
  EXPECT_EQ(frame.ButtonUp(kHitClose), SkinFrame::ReleaseAction::kNothing);
  EXPECT_EQ(frame.ButtonUp(kHitMinimize), SkinFrame::ReleaseAction::kMinimize);
  frame.ButtonDown(kHitClose);
  EXPECT_EQ(frame.ButtonUp(kHitClose), SkinFrame::ReleaseAction::kClose);
  EXPECT_EQ(frame.ButtonUp(kHitMinimize), SkinFrame::ReleaseAction::kNothing);

  EXPECT_EQ(frame.ButtonDown(kHitCaption), SkinFrame::PressAction::kDrag);
  EXPECT_FALSE(frame.DoubleClickToggles(kHitCaption)) << "the dialog has no maximize box";
}

TEST(SkinFrameTest, HoverFollowsThePointerAndEndsWhenItLeaves) {
  SkinFrame frame = DialogFrame(320);
  SkinFrame::HoverChange change = frame.MouseMove(305, 10);
  EXPECT_EQ(change.normal, 0);
  EXPECT_EQ(change.highlighted, kHitClose);
  change = frame.MouseMove(290, 10);
  EXPECT_EQ(change.normal, kHitClose);
  EXPECT_EQ(change.highlighted, kHitMinimize);
  EXPECT_EQ(frame.MouseLeave(), kHitMinimize);
  EXPECT_EQ(frame.hover(), 0);
  EXPECT_EQ(frame.MouseLeave(), 0);
}

TEST(SkinFrameTest, TheOwnMaximizeFillsTheWorkAreaAndGoesBackAndStopsTheDrag) {
  SkinFrame frame({.system_menu = true, .maximize_box = true, .minimize_box = true});
  const FrameRect window{100, 100, 420, 400};
  const FrameRect work{0, 0, 1024, 740};
  EXPECT_EQ(frame.ToggleMaximize(window, work), work);
  EXPECT_TRUE(frame.maximized());
  EXPECT_EQ(frame.ButtonDown(kHitCaption), SkinFrame::PressAction::kNone);
  EXPECT_TRUE(frame.DoubleClickToggles(kHitCaption));
  EXPECT_EQ(frame.ToggleMaximize(work, work), window);
  EXPECT_FALSE(frame.maximized());
}

}  // namespace
}  // namespace nox::ui
