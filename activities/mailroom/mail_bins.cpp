/*
 * Builds a rack of sorting bins and decides whether a parcel belongs in the one under a point.
 * addGraphics names the bins and markers and puts them on the screen; configure then copies a
 * level's descriptors and sets out labels at the marker positions, and accepts compares those same
 * descriptors with a parcel. The rack owns the images and hands the screen layer plain pointers.
 * labelLoaded records which labels configure has loaded, so that hide unloads just those.
 */
#include "activities/mailroom/mail_bins.h"

#include "activities/mailroom/mail_belt.h"

namespace {

const char* const colourLabelLetters[] = {"L", "R", "G", "U", "K", "Y", "B", "W"};
const char* const shapeLabelLetters[] = {"O", "T", "X", "C", "H", "E"};
const char* const classLabelLetters[] = {"F", "S", "D"};

// Pads i to two digits: prefix "ga4aBT_" with 3 gives "ga4aBT_03", with 12 "ga4aBT_12".
Kestrum::String numberedName(const char* prefix, int i)
{
    Kestrum::String name;
    name.format(i < 10 ? "%s0%i" : "%s%i", prefix, i);
    return name;
}

std::unique_ptr<Ombrel::Image> unnamed()
{
    return std::make_unique<Ombrel::Image>("");
}

} // namespace

MailBinRack::MailBinRack(Ombrel::Screen* owner) : screen(owner)
{
    for (int i = 0; i < mailBinCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        bins[k] = unnamed();
        markers[k] = unnamed();
        colourLabels[k] = unnamed();
        classLabels[k] = unnamed();
        shapeLabels[k] = unnamed();
    }
}

MailBinRack::~MailBinRack() = default;

void MailBinRack::addGraphics()
{
    for (int i = 1; i <= mailBinCount; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        bins[k]->setName(numberedName("ga4aBT_", i).chars());
        markers[k]->setName(numberedName("ga4aT_0", i).chars());
        screen->layer(0)->add(bins[k].get());
        screen->layer(0)->add(markers[k].get());
    }
}

void MailBinRack::configure(const std::array<MailBinDescriptor, mailBinCount>& level)
{
    // Releases the previous level's labels before place gives the same images new names.
    hide();
    descriptors = level;
    for (int i = 0; i < mailBinCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const MailBinDescriptor& d = descriptors[k];
        Ombrel::Image& marker = *markers[k];
        bins[k]->setDepth(111);
        marker.visible = false;
        const bool hasShape = d.shape >= 0 && d.shape < mailNoShape;
        // Stops at mailClass3 because the later classes have no letter in classLabelLetters.
        const bool hasClass = d.cls >= 0 && d.cls <= mailClass3;

        auto place = [&](Ombrel::Image& label, const char* letter, int x, int depth, std::size_t slot) {
            Kestrum::String name;
            name.format("ga4ast_%s01", letter);
            label.setName(name.chars());
            screen->layer(0)->add(&label);
            label.load();
            labelLoaded[slot] = true;
            label.x = x;
            label.y = marker.y;
            label.visible = true;
            label.setDepth(depth);
        };
        // A colour out of range becomes mailNoColour, which has the letter W, so a bin always gets
        // a colour label.
        const int colour = d.colour >= 0 && d.colour < mailNoColour ? d.colour : mailNoColour;
        place(*colourLabels[k], colourLabelLetters[colour], marker.x, 110, k * 3);
        if (hasShape) {
            // With both labels and a marker at x 100, the shape goes to 123 and the class to 77; a
            // lone one stays at 100.
            place(*shapeLabels[k], shapeLabelLetters[d.shape], hasClass ? marker.x + 23 : marker.x, 109, k * 3 + 1);
        }
        if (hasClass) {
            place(*classLabels[k], classLabelLetters[d.cls], hasShape ? marker.x - 23 : marker.x, 109, k * 3 + 2);
        }
    }
}

void MailBinRack::hide()
{
    for (int i = 0; i < mailBinCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The order must match the slots used in configure: k * 3 for colour, then shape, then
        // class. Bin index 4 has slots 12, 13 and 14.
        Ombrel::Image* labels[] = {colourLabels[k].get(), shapeLabels[k].get(), classLabels[k].get()};
        for (std::size_t j = 0; j < 3; ++j) {
            labels[j]->visible = false;
            labels[j]->detach();
            if (labelLoaded[k * 3 + j]) {
                labels[j]->unload();
                labelLoaded[k * 3 + j] = false;
            }
        }
    }
}

// Where bins overlap, the lowest index wins.
int MailBinRack::binIndexAt(int px, int py)
{
    for (int i = 0; i < mailBinCount; ++i) {
        if (bins[static_cast<std::size_t>(i)]->hitTest(px, py)) {
            return i;
        }
    }
    return -1;
}

bool MailBinRack::binAt(int px, int py)
{
    return binIndexAt(px, py) >= 0;
}

bool MailBinRack::accepts(int px, int py, const MailParcel& parcel)
{
    const int i = binIndexAt(px, py);
    if (i < 0) {
        return false;
    }
    const MailBinDescriptor& d = descriptors[static_cast<std::size_t>(i)];
    // Exact equality also covers the "no label" values: a bin with mailNoShape takes only parcels
    // whose shape is mailNoShape.
    return d.colour == parcel.colour() && d.shape == parcel.shape() && d.cls == parcel.cls();
}
