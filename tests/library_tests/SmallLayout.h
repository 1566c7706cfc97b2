#pragma once
// The page geometry the library tests lay books out in: narrow lines of a
// small font, so a short book still makes many pages.

#include "app/library/BookDocument.h"

inline TPageLayout SmallLayout()
{
    TPageLayout layout;
    layout.Body.Width = 640;
    layout.Body.Height = 16;
    layout.Second = layout.Body;
    layout.LineSpacing = 4;
    return layout;
}
