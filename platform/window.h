#pragma once
// The window system as the shell sees it: one top-level window made from a template, the
// messages it receives, its timer, mouse capture, icons and paint cycle. Implemented over SDL2;
// this header forward-declares the SDL types it mentions and never includes SDL.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace pelvanto::platform {

// One square image of an icon, 8-bit RGBA, rows from the top.
struct IconImage {
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

// An icon with several image sizes; the window system picks the one it needs.
struct Icon {
    std::vector<IconImage> images;
    // The image of exactly `size` pixels, or the largest one when there is none of that size.
    const IconImage* image(int size) const;
};

// What a window is made from.
struct WindowTemplate {
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    int x = 0;
    int y = 0;
    bool resizable = false;
    bool minimizeBox = false;
    bool maximizeBox = false;
};

enum class MessageType {
    Size,            // a: SizeKind, x and y: new client width and height
    Paint,
    EraseBkgnd,      // result: non-zero when the handler erased the background
    IconEraseBkgnd,  // the minimised window's paint asks for its background
    Timer,           // a: timer identifier
    LButtonDown,     // a: key flags, x and y: client position, signed
    LButtonUp,
    MouseMove,
    SysCommand,      // a: command identifier
    Command,         // a: command identifier (commandOk, commandCancel)
    QueryDragIcon,   // result: the icon to show, as an Icon pointer
    KeyDown,         // key: the key pressed, its modifiers and whether it is held down
    RButtonDown,     // a: key flags, x and y: client position, signed
    RButtonUp,
    MouseWheel,      // a: key flags, x and y: the pointer's client position, wheel: steps, away from the user > 0
};

// Every key of the keyboard, as KeyDown names it: a key that types a character of the basic
// Latin set is that character as the keyboard's layout gives it, letters in lower case ('a',
// '1', '[', ' '); the others have names of their own. Any other key is keyUnknown. Enter on
// the keypad is keyEnter.
enum Key : unsigned {
    keyUnknown = 0,
    keyBackspace = '\b',
    keyTab = '\t',
    keyEnter = '\r',
    keyEscape = 0x1B,
    keySpace = ' ',
    keyDelete = 0x7F,
    keyF1 = 0x100, keyF2, keyF3, keyF4, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyF11, keyF12,
    keyArrowLeft, keyArrowRight, keyArrowUp, keyArrowDown, keyHome, keyEnd, keyPageUp, keyPageDown, keyInsert,
};
// The key that types `c`, a letter in lower case or another character of the basic Latin set.
constexpr unsigned keyOf(char c) { return static_cast<unsigned char>(c); }

// Modifier flags of a KeyEvent; left and right keys alike.
constexpr unsigned modShift = 0x0001;
constexpr unsigned modCtrl = 0x0002;
constexpr unsigned modAlt = 0x0004;

// One key press, whole: which key, which modifiers were held, and whether it is the
// keyboard's repeat of a key held down.
struct KeyEvent {
    unsigned key = keyUnknown;
    unsigned modifiers = 0;
    bool repeat = false;
};

// Kinds of a size change, as Size messages carry them in `a`.
enum SizeKind : unsigned { sizeRestored = 0, sizeMinimized = 1, sizeMaximized = 2 };

// Command identifiers of the dialog's two standard commands.
constexpr unsigned commandOk = 1;
constexpr unsigned commandCancel = 2;
// System commands that the platform produces or performs itself.
constexpr unsigned scMinimize = 0xF020;
constexpr unsigned scMaximize = 0xF030;
constexpr unsigned scClose = 0xF060;
constexpr unsigned scRestore = 0xF120;
// Key flags of mouse messages.
constexpr unsigned mkLButton = 0x0001;
constexpr unsigned mkRButton = 0x0002;
constexpr unsigned mkMButton = 0x0010;

struct PaintCycle;

struct Message {
    MessageType type = MessageType::Paint;
    unsigned a = 0;
    int x = 0;
    int y = 0;
    PaintCycle* paint = nullptr;  // EraseBkgnd and IconEraseBkgnd: the paint cycle asking
    std::intptr_t result = 0;
    KeyEvent key = {};            // KeyDown
    int wheel = 0;                // MouseWheel
};

// Receives the window's messages; the dialog class implements it.
class MessageSink {
public:
    virtual void receive(Message& message) = 0;

protected:
    ~MessageSink() = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The state of one window, all in one record. Fields are the platform's; callers use the
// functions below.
struct Window {
    SDL_Window* sdl = nullptr;
    std::uint32_t sdlId = 0;
    WindowTemplate tmpl;
    MessageSink* sink = nullptr;
    bool videoStarted = false;
    bool shown = false;
    bool iconic = false;
    bool invalid = false;       // a Paint is due
    bool eraseDue = false;      // the next paint cycle sends EraseBkgnd
    bool pixelFormatSet = false;
    bool timerOn = false;
    unsigned timerId = 0;
    std::uint32_t timerPeriodMs = 0;
    std::uint64_t lastTickMs = 0;
    bool captured = false;
    bool loopEnded = false;
    int dcCount = 0;            // device contexts handed out and not yet released
    const Icon* bigIcon = nullptr;
    const Icon* smallIcon = nullptr;
    bool uiInput = false;       // events go to the immediate-mode UI first (platform/ui_input.h)
    int maxClientWidth = 0;     // 0: no limit
    int maxClientHeight = 0;
};

// Smallest timer period; shorter requests are raised to it.
constexpr std::uint32_t minTimerPeriodMs = 15;

// The last reason an operation of this layer failed, in words.
const std::string& lastError();

// Makes the window hidden, as the template says. False (and lastError) when it cannot be made.
bool createWindow(Window& w, const WindowTemplate& tmpl);
void showWindow(Window& w);
void hideWindow(Window& w);
// Destroys the window with its timer and capture; safe on a window never made.
void destroyWindow(Window& w);

// The title bar's text; the template's caption stays what the window was made with.
void setCaption(Window& w, const std::string& caption);

// Client area from (0, 0); 0 x 0 while minimised.
Rect clientRect(const Window& w);
// The outer rectangle in screen coordinates, frame included as far as it is known.
Rect windowRect(const Window& w);
bool isIconic(const Window& w);
// The largest client area the window may take; a larger size that the window system gives it
// anyway is taken back at once and never reported. 0 means no limit.
void setMaxClientSize(Window& w, int width, int height);

void setTimer(Window& w, unsigned id, std::uint32_t periodMs);
void killTimer(Window& w);

void setCapture(Window& w);
void releaseCapture(Window& w);

enum class IconKind { Big, Small };
void setIcon(Window& w, IconKind kind, const Icon* icon);

// The window's system menu, or nullptr where the window system has none.
struct Menu;
Menu* getSystemMenu(Window& w);

enum class Metric { IconWidth, IconHeight };
int systemMetric(Metric m);

// Sends a message to the window's sink at once and returns its result.
std::intptr_t sendMessage(Window& w, Message message);
// Marks the whole client area for repainting; `erase` asks for EraseBkgnd first.
void invalidate(Window& w, bool erase);

// Handles the window's events until endLoop; see event_loop.cpp for the order.
void runLoop(Window& w);
void endLoop(Window& w);

// Default processing of a message that no handler took.
void defWindowProc(Window& w, Message& message);

// A paint cycle: beginPaint sends EraseBkgnd when one is due and validates the window.
struct PaintCycle {
    Window* window = nullptr;
    bool erased = false;
    bool drew = false;  // endPaint presents what was drawn during the cycle
};
PaintCycle beginPaint(Window& w);
void endPaint(PaintCycle& paint);

// Observes the platform's operations (one short line each); for tests and diagnosis.
using TraceHook = std::function<void(std::string_view)>;
void setTraceHook(TraceHook hook);
void trace(std::string_view line);

}  // namespace pelvanto::platform
