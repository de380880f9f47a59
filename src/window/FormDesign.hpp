#pragma once

#include <QRect>
#include <QSize>

// The window as it was designed, in pixels of a 120 pixels-per-inch screen:
// where each control sits and how big it is, and how high its text is. The
// window scales these to the screen it opens on.
namespace FormDesign {

inline constexpr double dpi = 120.0;

// The window's outer place and size, and the frame and caption within them.
inline constexpr QRect frameGeometry{549, 125, 275, 366};
inline constexpr QSize frameSize{8, 31};

inline constexpr int textPixels = 13;

inline constexpr QRect Label1{16, 16, 41, 16};
inline constexpr QRect Button1{16, 48, 73, 33};
inline constexpr QRect Button2{96, 48, 73, 33};
inline constexpr QRect Button3{176, 48, 73, 33};
inline constexpr QRect Edit1{16, 48, 233, 24};
inline constexpr QRect ListBox1{16, 48, 233, 25};
inline constexpr QRect Memo1{16, 88, 233, 225};
inline constexpr QRect Memo2{16, 88, 233, 225};

} // namespace FormDesign
