#pragma once

#include <QRect>

namespace tarvok::gui {

// The window's places are designed in twips; one logical pixel is 15 twips (96 dots per inch),
// and Qt scales logical pixels on high-density screens.
inline constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

}  // namespace tarvok::gui
