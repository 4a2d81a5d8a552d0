// The faces of the bitmap button: a panel with its caption (drawing.h) and an image,
// drawn from the attributes of the button's window text.
#pragma once

#include "platform/gfx/gdi.h"
#include "platform/gui/controls.h"
#include "ui/button_attributes.h"

class CBmpBtn;

// Face numbers of DrawFace.
inline constexpr int kFaceDown = 0;
inline constexpr int kFaceUp = 1;
inline constexpr int kFaceDisabled = 2;

// Parses the button's text and draws face into item's device context and item rectangle.
// Returns the outer width of the button's normal style, which says whether the pressed
// face gets a frame.
int DrawFace(CBmpBtn& button, int face, const DRAWITEMSTRUCT& item);

// The panel and caption of a face in the inclusive rectangle face. A group caption ('G')
// sits on the panel's top edge, and face then shrinks to the panel below it.
void DrawFaceCaption(HDC dc, const ButtonAttributes& attributes, FaceStyle style, RECT& face);

// The image named name on the face: tiled over it, or placed as the attributes say and
// shrunk to fit within margin (the outer width) and a pixel more. An image that does not
// load draws nothing. Names starting with "=" come from the skin module, which is never
// set, so they load nothing; "<" names a bitmap resource of the program, ">" a 256-colour
// one, and anything else a file: a full path when its second character is ':', else a
// name in the program's folder.
void DrawFaceImage(HDC dc, LPCSTR name, const RECT& face, const ButtonAttributes& attributes,
                   int margin);

// Shrinks width and height in proportion until they fit available; TRUE when the image fits
// as it is (no wider than available and less tall than it).
BOOL FitImageSize(LONG& width, LONG& height, LONG availableWidth, LONG availableHeight);

// Fills the part of outer that lies around inner with color.
void FillAroundRect(HDC dc, const RECT& outer, const RECT& inner, COLORREF color);
