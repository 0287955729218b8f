#pragma once
#include "engine/kestrum/object.h"
#include "engine/kestrum/string.h"

#include <platform/text.h>

#include <memory>

namespace Ombrel {

// A face and a size for texts. The platform font (the handle) is opened by
// createHandle; a font built before the platform is there (a static such as
// defaultFont) opens it at its first use.
class Font : public Kestrum::Object {
public:
    explicit Font(const char* faceName = "", int pointSize = 0, int orientation = 0, bool italic = false,
                  bool underline = false, int weight = 0, int value = 0);

    const char* className() const override { return "Font"; }
    // An empty font: no handle, no face.
    Kestrum::Object* clone() const override;

    // Drops the old handle and opens a new one: the stock fixed font for an empty
    // face at size 0, else the face at pixelHeight = -MulDiv(pointSize, 96, 72).
    void createHandle();
    // Drops the handle; the next face() opens it from the platform installed then.
    void forgetHandle();
    // What texts measure and draw with: the handle, the stock fixed font for a font
    // without one; null only when the platform has no font at all.
    const plat::Font* face();

    std::shared_ptr<plat::Font> handle;
    Kestrum::String faceName;
    int pointSize;
    int value;          // carried for the game, not read
    int orientation;    // tenths of a degree; no effect without escapement
    int pixelHeight = 0;
    bool italic;
    bool underline;
    int weight;         // 100..900; 0 the default

private:
    struct Empty {};
    explicit Font(Empty);
    void openHandle();

    bool pending_ = false;  // createHandle ran before the platform was installed
};

// The font of every new Text: the system's fixed font. Texts built by static
// initialisers (members of static scenes) take its value from the constant,
// since defaultFont itself may not be constructed yet.
inline constexpr int defaultFontValue = 0;
extern Font defaultFont;

// number × numerator / denominator rounded to the nearest integer, halves away
// from zero; -1 for a denominator of 0 or a result beyond int.
int mulDiv(int number, int numerator, int denominator);

} // namespace Ombrel
