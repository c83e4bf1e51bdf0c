// Clicks the real program through the X server, as a user's mouse would, and
// times each click until the screen shows its answer.
//
// Two places switch between two looks of one screen region (two page buttons
// and the region both pages paint differently). The probe first clicks each
// once and keeps the region's look after it; then, from a line on standard
// input on, it clicks the two in turn every interval and polls the region
// every 2 ms: a click is answered when the region looks more like the page
// clicked than like the other one. Clicks go out only once the previous one
// is answered, so a held window shows as one long answer; a click unanswered
// for 10 s counts as failed and ends the walk.
//
// The walk ends some time after a document is shown: on page B the header
// region looks as it did before the open and the list region no longer does.
//
// Prints one line: "clicks N failed F median M longest L at T shown S", times
// in ms and s from the first click.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Point
{
    int x = 0;
    int y = 0;
};

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

using Image = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepMs(double ms)
{
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

class Screen
{
public:
    bool open()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_test_get_version_reply_t *version = xcb_test_get_version_reply(
            m_connection, xcb_test_get_version(m_connection, 2, 2), nullptr);
        std::free(version);
        return version != nullptr;
    }
    ~Screen()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Returns once the X server has taken the press and the release.
    void click(Point at)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x),
                            int16_t(at.y), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    Image grab(const Rect &r)
    {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(r.x), int16_t(r.y),
                          uint16_t(r.width), uint16_t(r.height), ~0u),
            nullptr);
        if (!reply)
            return {};
        const uint8_t *data = xcb_get_image_data(reply);
        Image image(data, data + xcb_get_image_data_length(reply));
        std::free(reply);
        return image;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// Share of 4-byte pixels that differ, 0 to 1.
double differingShare(const Image &a, const Image &b)
{
    if (a.size() != b.size() || a.empty())
        return 1;
    size_t differing = 0;
    for (size_t i = 0; i + 4 <= a.size(); i += 4)
        differing += std::memcmp(&a[i], &b[i], 4) != 0;
    return double(differing) / double(a.size() / 4);
}

bool parsePoint(const char *text, Point *p)
{
    return std::sscanf(text, "%d,%d", &p->x, &p->y) == 2;
}

bool parseRect(const char *text, Rect *r)
{
    return std::sscanf(text, "%d,%d,%d,%d", &r->x, &r->y, &r->width, &r->height) == 4 && r->width > 0
           && r->height > 0;
}

struct Options
{
    Point clickA;
    Point clickB;
    Rect answer;
    Rect header;
    Rect list;
    double intervalMs = 75;
    double tailMs = 3000;
    double limitMs = 600000;
};

bool parseOptions(int argc, char **argv, Options *o)
{
    int given = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char *value = argv[i + 1];
        if (name == "--click-a")
            given += parsePoint(value, &o->clickA);
        else if (name == "--click-b")
            given += parsePoint(value, &o->clickB);
        else if (name == "--answer")
            given += parseRect(value, &o->answer);
        else if (name == "--header")
            given += parseRect(value, &o->header);
        else if (name == "--list")
            given += parseRect(value, &o->list);
        else if (name == "--interval-ms")
            o->intervalMs = std::atof(value);
        else if (name == "--tail-ms")
            o->tailMs = std::atof(value);
        else if (name == "--limit-s")
            o->limitMs = std::atof(value) * 1000;
        else
            return false;
    }
    return given == 5 && o->intervalMs > 0;
}

constexpr double kSettleMs = 1000;
constexpr double kPollMs = 2;
constexpr double kNoAnswerMs = 10000;
// Answers slower than this are listed on standard error as they come.
constexpr double kSlowMs = 100;

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parseOptions(argc, argv, &o)) {
        std::fprintf(stderr, "usage: %s --click-a X,Y --click-b X,Y --answer X,Y,W,H --header X,Y,W,H "
                             "--list X,Y,W,H [--interval-ms 75] [--tail-ms 3000] [--limit-s 600]\n", argv[0]);
        return 2;
    }
    Screen screen;
    if (!screen.open()) {
        std::fprintf(stderr, "walk_probe: no X display with the XTEST extension\n");
        return 1;
    }

    // The looks of page A and page B, and page B's header and list before the open.
    screen.click(o.clickA);
    sleepMs(kSettleMs);
    const Image lookA = screen.grab(o.answer);
    screen.click(o.clickB);
    sleepMs(kSettleMs);
    const Image lookB = screen.grab(o.answer);
    const Image headerBefore = screen.grab(o.header);
    const Image listBefore = screen.grab(o.list);
    const double pageChange = differingShare(lookA, lookB);
    if (pageChange < 0.01) {
        std::fprintf(stderr, "walk_probe: the two clicks do not change the answer region\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);

    const Clock::time_point walkStart = Clock::now();
    std::vector<double> answers;
    double longest = 0, longestAt = 0, shownAt = -1;
    int failed = 0;
    for (int i = 0; msSince(walkStart) < o.limitMs; ++i) {
        const bool toB = i % 2 == 1;
        const Image &target = toB ? lookB : lookA;
        const Clock::time_point sent = Clock::now();
        const double sentAt = msSince(walkStart);
        screen.click(toB ? o.clickB : o.clickA);
        double answer = -1;
        while (msSince(sent) < kNoAnswerMs) {
            if (differingShare(screen.grab(o.answer), target) * 2 < pageChange) {
                answer = msSince(sent);
                break;
            }
            sleepMs(kPollMs);
        }
        if (answer < 0) {
            ++failed;
            break;
        }
        answers.push_back(answer);
        if (answer > kSlowMs)
            std::fprintf(stderr, "%.0f ms at %.2f s\n", answer, sentAt / 1000);
        if (answer > longest) {
            longest = answer;
            longestAt = sentAt;
        }
        if (toB && shownAt < 0 && differingShare(screen.grab(o.header), headerBefore) < 0.02
            && differingShare(screen.grab(o.list), listBefore) > 0.1)
            shownAt = msSince(walkStart);
        if (toB && shownAt >= 0 && msSince(walkStart) > shownAt + o.tailMs)
            break;
        const double wait = o.intervalMs - msSince(sent);
        if (wait > 0)
            sleepMs(wait);
    }
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::printf("clicks %d failed %d median %.1f longest %.1f at %.2f shown %.2f\n", int(answers.size()) + failed,
                failed, median, longest, longestAt / 1000, shownAt < 0 ? -1 : shownAt / 1000);
    return failed == 0 && shownAt >= 0 ? 0 : 1;
}
