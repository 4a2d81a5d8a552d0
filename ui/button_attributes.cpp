#include "ui/button_attributes.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/strings.h"
#include "platform/gfx/resource.h"
#include "ui/bmp_button.h"

namespace {

constexpr int kIndexLimit = 11;
constexpr int kSchemeFieldLimit = 31;
constexpr int kFontFieldLimit = 51;

// A number as the C library's atoi reads it (blanks, a sign, digits up to the first
// other character; 0 without digits), without atoi's undefined overflow.
int Number(LPCSTR text) {
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

// The digit of a character is its distance from '0', whatever the character.
int Digit(char ch) {
    return ch - '0';
}

// Copies text into buffer (size bytes, terminator included), cut to fit.
void CopyCut(char* buffer, std::size_t size, LPCSTR text) {
    std::size_t length = strnlen(text, size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// Takes the next ','-separated field of text into buffer, the last one included (unlike
// ExtractToken, which leaves a last field in place and would hand it out again). False
// when text holds no more fields.
bool NextField(char* buffer, std::size_t size, char* text) {
    if (*text == '\0')
        return false;
    if (!ExtractToken(buffer, size, text, ','))
        *text = '\0';
    return true;
}

void ApplyPreset(char preset, ButtonAttributes& attributes, FaceStyle& style) {
    auto selector = [&](char type, LPCSTR up, LPCSTR down, LPCSTR disabled) {
        attributes.type = type;
        attributes.upImage = up;
        attributes.downImage = down;
        attributes.disabledImage = disabled;
        style[PanelStyle::outerWidth] = 0;
        attributes.imagePlacement = 'L';
        attributes.captionPlacement = 'L';
        style[PanelStyle::textOffsetX] = 19;
    };
    auto group = [&](char disabledTextCode) {
        attributes.panelStyle = 'R';
        attributes.captionPlacement = 'G';
        style.disabledTextCode = disabledTextCode;
    };
    switch (preset) {
        case 'R':
            selector('R', "=U", "=D", "=P");
            break;
        case 'C':
            selector('C', "=C", "=T", "=L");
            break;
        case 'T':
            selector('C', "=C", "=F", "=L");
            break;
        case 'B':
            group('C');
            break;
        case 'G':
            group('0');
            break;
        case 'L':
            style[PanelStyle::outerWidth] = 0;
            style[PanelStyle::outline] = 0;
            attributes.captionPlacement = 'L';
            style.disabledTextCode = '0';
            break;
        case 'V':
            attributes.panelStyle = 'D';
            style[PanelStyle::outerWidth] = 1;
            style[PanelStyle::innerWidth] = 1;
            style[PanelStyle::gap] = 1;
            style[PanelStyle::outline] = 0;
            break;
        case 'H':
            attributes.tile = '1';
            attributes.disabledImage = "=HP";
            break;
        case 'P':
            attributes.tile = '1';
            attributes.disabledImage = "=VP";
            break;
        default:
            break;
    }
}

// "D" followed by up to four digits: outer width, gap, inner width, outline. A shorter
// value leaves the widths it does not reach as they were.
void ApplyPanelStyle(LPCSTR value, ButtonAttributes& attributes, FaceStyle& style) {
    attributes.panelStyle = value[0];
    if (value[0] != 'D')
        return;
    const int fields[] = {PanelStyle::outerWidth, PanelStyle::gap, PanelStyle::innerWidth,
                          PanelStyle::outline};
    for (int i = 0; i < 4 && value[i + 1] != '\0'; ++i)
        style[fields[i]] = Digit(value[i + 1]);
}

// "S" followed by an image set and an interval digit makes an auto-repeat button with
// the images "=s<set>", "=s<set>H" and "=s<set>D". What a shorter value does not name
// stays as it was.
void ApplyType(CBmpBtn& button, LPCSTR value, ButtonAttributes& attributes, FaceStyle& style) {
    attributes.type = value[0];
    if (value[0] != 'S')
        return;
    if (value[1] != '\0') {
        CString images = CString("=s") + value[1];
        attributes.upImage = images;
        attributes.downImage = images + "H";
        attributes.disabledImage = images + "D";
        if (value[2] != '\0')
            button.m_chState = value[2];
    }
    style[PanelStyle::outline] = 0;
    style[PanelStyle::outerWidth] = 0;
}

// "R<red>G<green>B<blue>" in decimal, each cut to 8 bits; otherwise a colour code.
COLORREF FillColor(LPCSTR value) {
    if (value[0] != 'R')
        return ColorFromCode(value[0]);
    CString rest = value;
    CString part;
    SplitField(part, rest, 'R');
    SplitField(part, rest, 'G');
    int red = Number(part) & 0xFF;
    SplitField(part, rest, 'B');
    int green = Number(part) & 0xFF;
    int blue = Number(rest) & 0xFF;
    return static_cast<COLORREF>(red + 256 * green + 65536 * blue);
}

void ApplyItem(CBmpBtn& button, char code, LPCSTR value, ButtonAttributes& attributes,
               FaceStyle& style) {
    switch (code) {
        case 'C':
            attributes.caption = value;
            break;
        case 'U':
            attributes.upImage = value;
            break;
        case 'D':
            attributes.downImage = value;
            break;
        case 'P':
            attributes.disabledImage = value;
            break;
        case 'F':
            if (value[0] == 'D') {
                attributes.font = "16,0,0,Arial";
            } else if (value[0] == 'd') {
                attributes.font = "-11,0,0,Arial";
            } else {
                attributes.font = value;
            }
            break;
        case 'J':
            attributes.captionPlacement = value[0];
            break;
        case 'B':
            attributes.imagePlacement = value[0];
            break;
        case 'N':
            attributes.tile = value[0];
            break;
        case 'S':
            ApplyPanelStyle(value, attributes, style);
            break;
        case 'T':
            ApplyType(button, value, attributes, style);
            break;
        case 'L':
            style[PanelStyle::outerWidth] = Digit(value[0]);
            break;
        case 'O':
            style[PanelStyle::outline] = Digit(value[0]);
            break;
        case 'W':
            style[PanelStyle::fillColor] = static_cast<LONG>(FillColor(value));
            break;
        case 'c':
            LoadColorScheme(static_cast<UINT>(Number(value)), style);
            break;
        case 'd':
            style.disabledTextCode = value[0];
            break;
        case 'f':
            SetStyleField(value, style);
            break;
        case 'o':
            style[PanelStyle::shadowOffsetX] = Number(value);
            style[PanelStyle::shadowOffsetY] = Number(value);
            break;
        case 's':
            ApplyPreset(value[0], attributes, style);
            break;
        case 'u':
            // Resource cursors are shared, so loading one at every draw would be harmless;
            // the first one found stays all the same.
            if (!button.m_hCursor)
                button.m_hCursor = LoadCursorA(GetModuleHandleA(nullptr), value);
            break;
        case 'w':
            button.m_strSound = CString(value) + ".wav";
            break;
        default:
            break;
    }
}

}  // namespace

void ParseButtonText(CBmpBtn& button, ButtonAttributes& attributes, FaceStyle& style) {
    char text[kButtonTextLimit + 1];
    GetWindowTextA(button.m_hWnd, text, sizeof text);
    char code[kButtonTokenLimit + 1];
    if (!ExtractToken(code, sizeof code, text, ':')) {
        attributes.caption = code;
    } else {
        // A last value without '~' stays in the text, so a ':' in it starts another item:
        // "U:C:\art\go.bmp" sets the up image, then the caption "\art\go.bmp".
        char value[kButtonTokenLimit + 1];
        do {
            ExtractToken(value, sizeof value, text, '~');
            ApplyItem(button, code[0], value, attributes, style);
        } while (ExtractToken(code, sizeof code, text, ':'));
    }
    button.m_chType = attributes.type;
}

COLORREF ColorFromCode(char code) {
    switch (code) {
        case '0':
            return 0x000000;
        case '1':
            return 0x000080;
        case '2':
            return 0x008000;
        case '3':
            return 0x008080;
        case '4':
            return 0x800000;
        case '5':
            return 0x800080;
        case '6':
            return 0x808000;
        case '7':
            return 0xC0C0C0;
        case '8':
            return 0x808080;
        case '9':
            return 0x0000FF;
        case 'A':
            return 0x00FF00;
        case 'B':
            return 0x00FFFF;
        case 'C':
            return 0xFF0000;
        case 'D':
            return 0xFF00FF;
        case 'E':
            return 0xFFFF00;
        case 'G':
            return PALETTERGB(166, 202, 240);
        default:
            return 0xFFFFFF;
    }
}

BOOL LoadColorScheme(UINT id, FaceStyle& style) {
    char scheme[kButtonTextLimit + 1];
    if (LoadStringA(GetModuleHandleA(nullptr), id, scheme, sizeof scheme) == 0)
        return FALSE;
    const int colors[] = {PanelStyle::fillColor,      PanelStyle::outerLightColor,
                          PanelStyle::outerDarkColor, PanelStyle::innerLightColor,
                          PanelStyle::innerDarkColor, PanelStyle::textColor};
    for (int i = 0; i < 6 && scheme[i] != '\0'; ++i)
        style[colors[i]] = static_cast<LONG>(ColorFromCode(scheme[i]));

    char* rest = std::strchr(scheme, ',');
    if (!rest)
        return TRUE;
    ++rest;
    char field[kSchemeFieldLimit + 1];
    const int numbers[] = {PanelStyle::textOffsetX,   PanelStyle::textOffsetY,
                           PanelStyle::shadowColor,   PanelStyle::shadowOffsetX,
                           PanelStyle::shadowOffsetY, PanelStyle::outerWidth,
                           PanelStyle::innerWidth,    PanelStyle::gap};
    for (int index : numbers) {
        if (!NextField(field, sizeof field, rest))
            return TRUE;
        style[index] = index == PanelStyle::shadowColor ? static_cast<LONG>(ColorFromCode(field[0]))
                                                        : Number(field);
    }
    // The outline is the rest of the string, read as a number.
    if (*rest != '\0') {
        CopyCut(field, sizeof field, rest);
        style[PanelStyle::outline] = Number(field);
    }
    return TRUE;
}

void SetStyleField(LPCSTR text, FaceStyle& style) {
    char work[kButtonTokenLimit + 1];
    CopyCut(work, sizeof work, text);
    char index[kIndexLimit + 1];
    // Without '#' the index gets the whole text and the text stays: both are the text.
    ExtractToken(index, sizeof index, work, '#');
    int field = Number(index);
    switch (field) {
        case PanelStyle::fillColor:
        case PanelStyle::outerLightColor:
        case PanelStyle::outerDarkColor:
        case PanelStyle::innerLightColor:
        case PanelStyle::innerDarkColor:
        case PanelStyle::textColor:
        case PanelStyle::shadowColor:
            style[field] = static_cast<LONG>(ColorFromCode(work[0]));
            break;
        case PanelStyle::textOffsetX:
        case PanelStyle::textOffsetY:
        case PanelStyle::shadowOffsetX:
        case PanelStyle::shadowOffsetY:
        case PanelStyle::outerWidth:
        case PanelStyle::innerWidth:
        case PanelStyle::gap:
        case PanelStyle::outline:
            style[field] = Number(work);
            break;
        case FaceStyle::disabledTextIndex:
            style.disabledTextCode = work[0];
            break;
        default:
            break;
    }
}

HGDIOBJ CreateFaceFont(HDC dc, HFONT& font, CString& specification) {
    char text[kButtonTokenLimit + 1];
    CopyCut(text, sizeof text, specification);
    char field[kFontFieldLimit + 1];
    int height = NextField(field, sizeof field, text) ? Number(field) : 0;
    bool bold = NextField(field, sizeof field, text) && field[0] != '0';
    bool italic = NextField(field, sizeof field, text) && field[0] != '0';
    CopyCut(field, sizeof field, text);
    specification = field;
    font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_DONTCARE, italic, FALSE, FALSE,
                       ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, specification);
    if (!font)
        return nullptr;
    return SelectObject(dc, font);
}
