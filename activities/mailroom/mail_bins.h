#pragma once
#include "activities/mailroom/mail_data.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"

#include <array>
#include <memory>

class MailParcel;

// The nine sorting bins with their colour, shape and class labels; an ordinary
// parcel belongs in the bin whose three labels it matches.
class MailBinRack {
public:
    explicit MailBinRack(Ombrel::Screen* owner);
    ~MailBinRack();
    MailBinRack(const MailBinRack&) = delete;
    MailBinRack& operator=(const MailBinRack&) = delete;

    // Bins "ga4aBT_01".."ga4aBT_09" and markers "ga4aT_001".."ga4aT_009" on layer 0.
    void addGraphics();
    // The level's bins: labels named, loaded and placed at the markers.
    void configure(const std::array<MailBinDescriptor, mailBinCount>& descriptors);
    // Every label hidden, detached and unloaded.
    void hide();

    bool binAt(int px, int py);
    // The first bin hit at the point matches the parcel's colour, shape and class.
    bool accepts(int px, int py, const MailParcel& parcel);
    // The index of the first bin hit at the point, -1 when none.
    int binIndexAt(int px, int py);

private:
    friend struct MailRoomProbe;    // the tests' read-only view

    Ombrel::Screen* screen;
    std::array<std::unique_ptr<Ombrel::Image>, mailBinCount> bins;
    std::array<std::unique_ptr<Ombrel::Image>, mailBinCount> markers;
    std::array<std::unique_ptr<Ombrel::Image>, mailBinCount> colourLabels;
    std::array<std::unique_ptr<Ombrel::Image>, mailBinCount> classLabels;
    std::array<std::unique_ptr<Ombrel::Image>, mailBinCount> shapeLabels;
    std::array<MailBinDescriptor, mailBinCount> descriptors{};
    std::array<bool, mailBinCount * 3> labelLoaded{};
};
