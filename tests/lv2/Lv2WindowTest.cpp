// The plug-in's own window inside the host's window, driven by real pointer events and keys: its edits
// reach the host's ports (drags inside touch begin and end), the host's port changes reach
// its dials, nothing the window sets snaps back, and sizes travel both ways.
#include <gtest/gtest.h>

#include "lv2/Lv2TestHost.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Vexoran::Lv2Testing
{
namespace
{
// Where the editor draws the magnitude track and the next-preset button, as fractions of its
// 3:4 picture (the design canvas is 1800 x 2400).
constexpr double magnitudeTrackY = (430.0 + 129.0 / 2.0) / 2400.0;
constexpr double magnitudeRightX = (1194.8 + 496.0 - 40.0) / 1800.0;
constexpr double magnitudeMiddleX = (1194.8 + 496.0 * 0.45) / 1800.0;
constexpr double powerX = (998.0 + 40.0) / 1800.0, powerY = (450.0 + 45.0) / 2400.0;
constexpr double nextPresetX = (756.0 + 45.0) / 1800.0, nextPresetY = (452.6 + 45.0) / 2400.0;
constexpr double driveX = (120.0 + 85.0) / 1800.0, driveY = (725.0 + 85.0) / 2400.0;

bool hasDisplay() { return std::getenv ("DISPLAY") != nullptr; }

struct Geometry
{
    int width = 0, height = 0;
};

Geometry sizeOf (Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    return { attributes.width, attributes.height };
}

class Pointer
{
public:
    Pointer (TestHost& hostIn) : host (hostIn), display (hostIn.getDisplay()) {}

    void moveTo (double fx, double fy)
    {
        const auto size = sizeOf (display, host.getWidget());
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, host.getWidget(), DefaultRootWindow (display), static_cast<int> (fx * size.width),
                               static_cast<int> (fy * size.height), &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        XFlush (display);
        host.pumpWindow (30);
    }

    void button (bool down, unsigned int which = 1)
    {
        XTestFakeButtonEvent (display, which, down ? True : False, CurrentTime);
        XFlush (display);
        host.pumpWindow (40);
    }

    void drag (double fromX, double toX, double y, int steps)
    {
        moveTo (fromX, y);
        button (true);
        for (int i = 1; i <= steps; ++i)
            moveTo (fromX + (toX - fromX) * i / steps, y);
        button (false);
    }

    void rightClick (double x, double y)
    {
        moveTo (x, y);
        button (true, 3);
        button (false, 3);
    }

    void clickOnScreen (int rootX, int rootY)
    {
        XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        XFlush (display);
        host.pumpWindow (400); // a menu takes a click only a moment after it opened
        button (true);
        button (false);
    }

    void click (double x, double y)
    {
        moveTo (x, y);
        button (true);
        button (false);
    }

private:
    TestHost& host;
    Display* display;
};

// Keys as the server makes them: they go to the window that has its keyboard focus.
void typeKeys (TestHost& host, const std::vector<KeySym>& keys)
{
    auto* display = host.getDisplay();
    for (const auto key : keys)
    {
        const auto code = XKeysymToKeycode (display, key);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XFlush (display);
        host.pumpWindow (40);
    }
}

// A menu of the plug-in's is a window of its own on the root that no window manager places
// (override-redirect); 0 while none is open.
::Window findMenuWindow (Display* display, int& x, int& y, int& width, int& height)
{
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.override_redirect && attributes.map_state == IsViewable
            && attributes.width > 20 && attributes.height > 20)
        {
            found = children[i];
            x = attributes.x;
            y = attributes.y;
            width = attributes.width;
            height = attributes.height;
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// The pixels of a band of the window, to see a control move.
std::vector<unsigned long> pixelsOfBand (TestHost& host, double fy, double fromX, double toX)
{
    const auto size = sizeOf (host.getDisplay(), host.getWidget());
    const auto y = static_cast<int> (fy * size.height);
    const auto x0 = static_cast<int> (fromX * size.width), x1 = static_cast<int> (toX * size.width);
    std::vector<unsigned long> pixels;
    if (auto* image = XGetImage (host.getDisplay(), host.getWidget(), x0, y - 4, static_cast<unsigned> (x1 - x0), 9, AllPlanes, ZPixmap))
    {
        for (int row = 0; row < 9; ++row)
            for (int x = 0; x < x1 - x0; ++x)
                pixels.push_back (XGetPixel (image, x, row));
        XDestroyImage (image);
    }
    return pixels;
}

// With VEXORAN_LV2_PICTURES set, the plug-in's window as a PPM picture in that folder, to look at.
void savePicture (TestHost& host, const std::string& name)
{
    const auto* folder = std::getenv ("VEXORAN_LV2_PICTURES");
    if (folder == nullptr)
        return;
    const auto size = sizeOf (host.getDisplay(), host.getWidget());
    auto* image = XGetImage (host.getDisplay(), host.getWidget(), 0, 0, static_cast<unsigned> (size.width), static_cast<unsigned> (size.height),
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return;
    if (auto* file = std::fopen ((std::string (folder) + "/" + name + ".ppm").c_str(), "wb"))
    {
        std::fprintf (file, "P6\n%d %d\n255\n", size.width, size.height);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                const unsigned char rgb[] = { static_cast<unsigned char> (pixel >> 16), static_cast<unsigned char> (pixel >> 8),
                                              static_cast<unsigned char> (pixel) };
                std::fwrite (rgb, 1, 3, file);
            }
        std::fclose (file);
    }
    XDestroyImage (image);
}

size_t countDifferent (const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    size_t different = 0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        different += a[i] != b[i] ? 1 : 0;
    return different;
}

class Lv2Window : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display";
        host = std::make_unique<TestHost>();
        ASSERT_TRUE (host->isLoaded());
        magnitude = host->portIndex ("magnitude");
    }

    void TearDown() override
    {
        if (host != nullptr)
        {
            host->stopAudio();
            host->closeWindow();
        }
    }

    void openWithAudio()
    {
        host->startAudio();
        ASSERT_TRUE (host->openWindow());
        host->pumpWindow (500);
    }

    std::unique_ptr<TestHost> host;
    uint32_t magnitude = 0;
};
} // namespace

TEST_F (Lv2Window, ADragReachesTheHostAsPortWritesInsideATouchAndStays)
{
    openWithAudio();
    host->clearRecords();

    Pointer (*host).drag (magnitudeRightX, magnitudeMiddleX, magnitudeTrackY, 12);
    host->pumpWindow (200);

    const auto touches = host->touchesOf (magnitude);
    ASSERT_EQ (touches.size(), 2u);
    EXPECT_TRUE (touches[0].grabbed);
    EXPECT_FALSE (touches[1].grabbed);

    const auto writes = host->writesTo (magnitude);
    ASSERT_GE (writes.size(), 2u) << "the drag wrote nothing to the host";
    for (const auto& write : writes)
        EXPECT_TRUE (write.insideTouch) << write.value;
    const auto dragged = writes.back().value;
    EXPECT_LT (dragged, 80.0f);
    EXPECT_GT (dragged, 10.0f);

    // A second and a half of blocks later the window's value is the host's and the engine's:
    // nothing snapped back, and the window wrote nothing after letting go.
    host->pumpWindow (1500);
    savePicture (*host, "after-drag");
    EXPECT_EQ (host->writesTo (magnitude).size(), writes.size());
    EXPECT_FLOAT_EQ (host->hostValue (magnitude), dragged);
    EXPECT_NEAR (host->savedState().values.at ("magnitude"), dragged, 0.01f);
}

TEST_F (Lv2Window, AClickOnASwitchIsAWriteInsideATouch)
{
    openWithAudio();
    const auto bypass = host->portIndex ("bypass");
    host->clearRecords();

    Pointer (*host).click (powerX, powerY);
    host->pumpWindow (300);

    const auto touches = host->touchesOf (bypass);
    ASSERT_EQ (touches.size(), 2u);
    EXPECT_TRUE (touches[0].grabbed);
    EXPECT_FALSE (touches[1].grabbed);
    const auto writes = host->writesTo (bypass);
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_TRUE (writes[0].insideTouch);
    EXPECT_FLOAT_EQ (writes[0].value, 1.0f);

    // The host's own bypass switch shows it too.
    const auto enabled = host->portIndex ("enabled");
    ASSERT_EQ (host->writesTo (enabled).size(), 1u);
    EXPECT_FLOAT_EQ (host->writesTo (enabled)[0].value, 0.0f);

    host->pumpWindow (1200);
    EXPECT_FLOAT_EQ (host->hostValue (bypass), 1.0f);
    EXPECT_FLOAT_EQ (host->hostValue (enabled), 0.0f);
    EXPECT_FLOAT_EQ (host->savedState().values.at ("bypass"), 1.0f);
}

TEST_F (Lv2Window, AnEditIsKeptWhileTheHostsPortStillHoldsTheOldValue)
{
    // A host whose ports do not follow the window's writes: the port keeps 100 throughout.
    host->applyWrites = false;
    openWithAudio();
    host->clearRecords();

    Pointer (*host).drag (magnitudeRightX, magnitudeMiddleX, magnitudeTrackY, 12);
    const auto writes = host->writesTo (magnitude);
    ASSERT_FALSE (writes.empty());
    const auto dragged = writes.back().value;
    ASSERT_FLOAT_EQ (host->hostValue (magnitude), 100.0f);

    host->pumpWindow (2000);
    EXPECT_NEAR (host->savedState().values.at ("magnitude"), dragged, 0.01f);

    // The wait for the host is bounded: its automation moves the parameter again.
    host->setHostValue (magnitude, 33.0f);
    host->pumpWindow (300);
    EXPECT_FLOAT_EQ (host->savedState().values.at ("magnitude"), 33.0f);
}

TEST_F (Lv2Window, AValueTypedIntoTheFieldOfTheRightClickMenuReachesTheHost)
{
    openWithAudio();
    const auto drive = host->portIndex ("distDrive");
    ASSERT_GT (std::abs (host->hostValue (drive) - 62.0f), 1.0f);
    host->clearRecords();

    Pointer pointer (*host);
    pointer.rightClick (driveX, driveY);
    int x = 0, y = 0, width = 0, height = 0;
    for (int i = 0; i < 40 && findMenuWindow (host->getDisplay(), x, y, width, height) == 0; ++i)
        host->pumpWindow (50);
    ASSERT_NE (findMenuWindow (host->getDisplay(), x, y, width, height), 0u) << "no menu on a right-click";

    // "Enter value…" is the first of its two items; the click gives the menu's window the keyboard
    // focus until it closes, as a person's would.
    pointer.clickOnScreen (x + width / 2, y + height / 4);
    for (int i = 0; i < 40 && findMenuWindow (host->getDisplay(), x, y, width, height) != 0; ++i)
        host->pumpWindow (50);
    host->pumpWindow (200);

    typeKeys (*host, { XK_6, XK_2, XK_Return });
    host->pumpWindow (400);
    savePicture (*host, "value-typed");
    EXPECT_NEAR (host->hostValue (drive), 62.0f, 0.01f);
    const auto writes = host->writesTo (drive);
    ASSERT_FALSE (writes.empty()) << "the typed value never reached the host";
    EXPECT_TRUE (writes.back().insideTouch);
}

TEST_F (Lv2Window, AHostPortChangeMovesTheDial)
{
    openWithAudio();
    const auto atFull = pixelsOfBand (*host, magnitudeTrackY, 0.66, 0.94);
    ASSERT_FALSE (atFull.empty());

    savePicture (*host, "magnitude-100");
    host->setHostValue (magnitude, 0.0f);
    host->pumpWindow (600);
    savePicture (*host, "magnitude-0-from-host");
    const auto atZero = pixelsOfBand (*host, magnitudeTrackY, 0.66, 0.94);
    EXPECT_GT (countDifferent (atFull, atZero), atFull.size() / 20) << "the magnitude knob did not move";
    EXPECT_FLOAT_EQ (host->savedState().values.at ("magnitude"), 0.0f);

    host->setHostValue (magnitude, 100.0f);
    host->pumpWindow (600);
    EXPECT_EQ (countDifferent (atFull, pixelsOfBand (*host, magnitudeTrackY, 0.66, 0.94)), 0u);
    // The host's own change is not written back to it.
    EXPECT_TRUE (host->writesTo (magnitude).empty());
}

TEST_F (Lv2Window, APresetChosenInTheWindowReachesTheHostsPorts)
{
    openWithAudio();
    host->clearRecords();

    Pointer (*host).click (nextPresetX, nextPresetY);
    host->pumpWindow (400);

    const auto state = host->savedState();
    ASSERT_TRUE (state.valid);
    ASSERT_FALSE (state.presetName.empty());
    size_t written = 0;
    for (const auto& [id, value] : state.values)
    {
        EXPECT_NEAR (host->hostValue (host->portIndex (id.c_str())), value, 0.01f * std::max (1.0f, std::abs (value))) << id;
        written += host->writesTo (host->portIndex (id.c_str())).empty() ? 0 : 1;
    }
    EXPECT_GT (written, 0u);
}

TEST_F (Lv2Window, OpenedOnAnOldSessionItTellsTheHostTheRestoredValues)
{
    ASSERT_TRUE (host->restoreStateFile (VEXORAN_LV2_FIXTURES "/state-1.1.4"));
    host->runBlocks (4);
    ASSERT_FLOAT_EQ (host->hostValue (magnitude), 100.0f); // the session held no port values

    openWithAudio();
    host->pumpWindow (300);
    EXPECT_FLOAT_EQ (host->hostValue (magnitude), 63.5f);
    EXPECT_FLOAT_EQ (host->hostValue (host->portIndex ("distMode")), 2.0f);
    EXPECT_FLOAT_EQ (host->hostValue (host->portIndex ("stereoWidth")), 140.0f);
    EXPECT_FLOAT_EQ (host->savedState().values.at ("magnitude"), 63.5f);
}

TEST_F (Lv2Window, AnotherScaleFromTheHostResizesTheWindowAndTellsTheHost)
{
    openWithAudio();
    const auto first = host->requestedSize();
    ASSERT_TRUE (first.has_value());

    ASSERT_TRUE (host->setScaleFactor (1.25f));
    host->pumpWindow (400);
    savePicture (*host, "scaled-1.25");
    const auto scaled = host->requestedSize();
    ASSERT_TRUE (scaled.has_value());
    EXPECT_NEAR (scaled->first, first->first * 1.25, 2.0);
    EXPECT_NEAR (scaled->second, first->second * 1.25, 2.0);
    const auto size = sizeOf (host->getDisplay(), host->getWidget());
    EXPECT_EQ (size.width, scaled->first);
    EXPECT_EQ (size.height, scaled->second);
}

TEST_F (Lv2Window, SizesTravelBothWays)
{
    openWithAudio();
    const auto asked = host->requestedSize();
    ASSERT_TRUE (asked.has_value());
    EXPECT_NEAR (static_cast<double> (asked->first) / asked->second, 0.75, 0.01);
    const auto opened = sizeOf (host->getDisplay(), host->getWidget());
    EXPECT_EQ (opened.width, asked->first);
    EXPECT_EQ (opened.height, asked->second);

    // The size hints a host's window manager reads: no smaller than the editor can be.
    XSizeHints hints {};
    long supplied = 0;
    ASSERT_TRUE (XGetWMNormalHints (host->getDisplay(), host->getWidget(), &hints, &supplied));
    EXPECT_TRUE ((hints.flags & PMinSize) != 0) << hints.flags << " w " << hints.width;
    EXPECT_EQ (hints.min_width, 360);
    EXPECT_EQ (hints.min_height, 480);
    EXPECT_GT (hints.max_width, hints.min_width);

    // The host making the window smaller: the plug-in's window follows.
    ASSERT_TRUE (host->resizeWindow (420, 560));
    host->pumpWindow (300);
    savePicture (*host, "resized-by-host");
    const auto resized = sizeOf (host->getDisplay(), host->getWidget());
    EXPECT_EQ (resized.width, 420);
    EXPECT_EQ (resized.height, 560);

    // A host that only resizes its own window: the plug-in's window follows it.
    XResizeWindow (host->getDisplay(), host->getParent(), 450, 600);
    XSync (host->getDisplay(), False);
    host->pumpWindow (400);
    const auto followed = sizeOf (host->getDisplay(), host->getWidget());
    EXPECT_EQ (followed.width, 450);
    EXPECT_EQ (followed.height, 600);

    // A host's toolkit may resize the plug-in's window itself (as suil's embedding does): the
    // editor fills the new area, down to its last row.
    XResizeWindow (host->getDisplay(), host->getParent(), 480, 640);
    XResizeWindow (host->getDisplay(), host->getWidget(), 480, 640);
    host->pumpWindow (400);
    savePicture (*host, "resized-directly");
    const auto bottom = pixelsOfBand (*host, 0.985, 0.05, 0.95);
    ASSERT_FALSE (bottom.empty());
    size_t black = 0;
    for (auto pixel : bottom)
        black += (pixel & 0xffffff) == 0 ? 1 : 0;
    EXPECT_LT (black, bottom.size() / 2) << "the editor did not follow the window's new size";
}
} // namespace Vexoran::Lv2Testing
