// Small value types shared by the whole UI layer: alignment, modal results,
// message-box kinds, client platforms, browser types, size modes.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace webui {

class Control;
class Form;

// Where a control docks inside its parent; None places it at Left/Top.
enum class Align { None, Top, Bottom, Left, Right, Client };

// Modal results as the screens use them (1 OK, 2 Cancel, ...).
enum ModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

enum class MsgType { Information, Warning, Error, Confirmation, Custom };

// Button sets of message boxes, as flags.
enum MsgButton : unsigned { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };
inline constexpr unsigned mbYesNo = mbYes | mbNo;
inline constexpr unsigned mbOKCancel = mbOK | mbCancel;

// The platforms the framework detects for a client.
enum class Platform : unsigned { Desktop, Mobile, Phone, Tablet, Android, iPhone, iPad, iPod, iOS };

class PlatformSet {
 public:
  PlatformSet() = default;
  PlatformSet(std::initializer_list<Platform> list) {
    for (auto p : list) Include(p);
  }
  void Include(Platform p) { bits_ |= Bit(p); }
  bool Contains(Platform p) const { return (bits_ & Bit(p)) != 0; }
  bool Empty() const { return bits_ == 0; }
  bool operator==(const PlatformSet&) const = default;

 private:
  static unsigned Bit(Platform p) { return 1u << static_cast<unsigned>(p); }
  unsigned bits_ = 0;
};

enum class BrowserType { Unknown, IE, Firefox, Chrome, Safari, Opera, Konqueror };

// Size modes of the mobile toolkit for phones and tablets.
enum class SizeMode { Normal, Big };

// Shift keys held during a key event.
struct ShiftState {
  bool shift = false, ctrl = false, alt = false;
};

struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Margins&) const = default;
};

struct Font {
  std::string name;  // empty: the theme's font
  int size = 0;      // points; 0: the theme's size
  bool bold = false;
  bool italic = false;
  std::string color;  // CSS colour ("#FF0000", "red"); empty: theme colour
  bool operator==(const Font&) const = default;
};

// Event handler shapes. The sender is the control (or form) that raised it.
using NotifyEvent = std::function<void(Control& sender)>;
using KeyEvent = std::function<void(Control& sender, int key, ShiftState shift)>;
using ResizeEvent = std::function<void(Form& sender, int width, int height)>;

// Builds a CSS colour "#RRGGBB" from its parts.
std::string RgbColor(int red, int green, int blue);

}  // namespace webui
