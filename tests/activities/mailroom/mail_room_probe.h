/*
 * Gives read access to the internals of the one global mailRoom and of its parcels, so that tests
 * can decide and check by state instead of pictures. Plain values are copied at the call, while
 * references and pointers show the live room and change with it from frame to frame. The held
 * parcel can be null, so callers check it before use.
 */
#pragma once
#include "activities/mailroom/mail_room.h"

#include <cstddef>

// The mail room's state that the captured output does not show, read only:
// for its tests and the demo play.
struct MailRoomProbe {
    static int endState() { return mailRoom.endState; }
    static int cursorMode() { return mailRoom.cursorMode; }
    static const MailBelt& belt() { return mailRoom.belt; }
    static const MailParcel* held() { return mailRoom.heldParcel; }
    static const MailBinDescriptor& bin(int i) { return mailRoom.binRack.descriptors[static_cast<std::size_t>(i)]; }
    static std::size_t binCount() { return mailRoom.binRack.bins.size(); }
    // The index is not checked here: k must be below binCount().
    static const Ombrel::Image& binPicture(std::size_t k) { return *mailRoom.binRack.bins[k]; }
    static int errorsInRow() { return mailRoom.errorsInRow; }
    static int accidentFrame() { return mailRoom.accidentAnimation.currentFrame(); }
    static float clock() { return mailRoom.levelClock.value(); }
    static int state(const MailParcel& parcel) { return parcel.state; }
    static int kind(const MailParcel& parcel) { return parcel.kindCode; }
    static bool inHand(const MailParcel& parcel) { return parcel.held != 0; }
    static int x(const MailParcel& parcel) { return parcel.picture.x; }
    static int y(const MailParcel& parcel) { return parcel.picture.y; }
    static bool pictureUnloaded(const MailParcel& parcel) { return parcel.picture.pixelmap == nullptr; }
};
