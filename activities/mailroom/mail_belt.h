#pragma once
#include "activities/mailroom/mail_data.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"
#include "game/rate_timer.h"

#include <memory>
#include <vector>


struct MailParcelDescriptor {
    int colour = mailNoColour;
    int shape = mailNoShape;
    int cls = mailNoClass;
    float speed = 0.0f;         // pixels per second
    float startX = -360.0f;
    int depth = 8;
};

// One parcel on the belt: its picture, the postmark or warning sign, and its way
// along the belt, over its end, into the hand and back.
class MailParcel {
public:
    enum State { onBelt = 0, tipping = 1, fallen = 2, delivered = 3, fallingBack = 4, sent = 5 };
    enum Kind { ordinary = 0, outgoingUnstamped = 1, outgoingStamped = 2, bubbleWrap = 3, toxic = 4 };

    MailParcel(Ombrel::Screen* owner, const MailParcelDescriptor& descriptor);
    ~MailParcel();
    MailParcel(const MailParcel&) = delete;
    MailParcel& operator=(const MailParcel&) = delete;

    static Kestrum::String pictureName(const MailParcelDescriptor& descriptor);

    void update();
    float beltX() const;
    float beltY() const;
    void setPosition(int px, int py);
    // Taken into the hand, or put back onto the belt at x.
    void setHeld(bool h, int x = 0);
    bool grabbable(int px, int py);
    void markDelivered();
    void markSent();
    void stamp();
    void fallBack();
    // Picture and mark detached and unloaded.
    void hide();
    void showMark();

    int colour() const { return descriptor.colour; }
    int shape() const { return descriptor.shape; }
    int cls() const { return descriptor.cls; }
    bool isToxic() const { return descriptor.cls == mailToxic; }
    bool isBubbleWrap() const { return descriptor.cls == mailBubbleWrap; }
    bool isOutgoing() const { return kindCode == outgoingUnstamped || kindCode == outgoingStamped; }
    bool stampedOrNotOutgoing() const { return kindCode != outgoingUnstamped; }
    // Where its picture stands on the screen.
    int screenX() const { return picture.x; }

private:
    // The belt moves its parcels; the tests read them.
    friend class MailBelt;
    friend struct MailRoomProbe;

    RateTimer beltTimer;
    Ombrel::Image picture{""};
    Ombrel::Image mark{""};
    Ombrel::Screen* screen;
    Ombrel::Sound landSound{"fx4apd_001"};
    Ombrel::Sound fallSound{"fx4apf_001"};
    RateTimer fallTimer;
    MailParcelDescriptor descriptor;
    int state = onBelt;
    unsigned char held = 0;
    float baseLine = 0.0f;
    int kindCode = ordinary;
    int markDX = 0;
    int markDY = 0;
    int loadedX = 0;                // where the picture's record placed it
    int loadedY = 0;
    bool markLoaded = false;
};

// The conveyor belt "am4aCB_0": draws the belt, spawns parcels from the level's
// bins and chances, moves them and counts hits and misses.
class MailBelt : public Ombrel::Animation {
public:
    explicit MailBelt(Ombrel::Screen* owner);
    ~MailBelt() override;

    void addGraphics();
    void configure(const MailLevelRecord& level);
    void tick();
    void animate();
    void spawn();
    void updateParcels();
    // Every parcel destroyed, the belt's sounds unloaded.
    void clear();

    // The frontmost grabbable parcel at the point (depths of 112 and more not counting).
    MailParcel* parcelAt(int px, int py);
    bool hitTest(int px, int py) override;
    void dispose(MailParcel* parcel, bool toxic);
    // Whether the parcel is still on the belt (not yet destroyed).
    bool holds(const MailParcel* parcel) const;

    int hits() const { return hitCount; }
    int misses() const { return missCount; }
    bool toxicFell() const { return toxicFellFlag != 0; }
    bool firstToxicNow() const { return firstToxicNowFlag != 0; }
    int nextDepth();
    int parcelCount() const { return static_cast<int>(onBelt.size()); }
    MailParcel* parcel(int i) const { return onBelt[static_cast<std::size_t>(i)].get(); }

private:
    Ombrel::Screen* screen;
    MailLevelRecord record;
    MailBinDescriptor lastDescriptor;
    RateTimer beltTimer;
    RateTimer spawnTimer;
    unsigned char toxicFellFlag = 0;
    Ombrel::Sound toxicSound{"fx4atk_001"};
    Ombrel::Sound outgoingVoices[3] = {Ombrel::Sound{"vo4ams_001"}, Ombrel::Sound{"vo4ams_002"},
                                       Ombrel::Sound{"vo4ams_003"}};
    std::vector<std::unique_ptr<MailParcel>> onBelt;
    std::vector<std::unique_ptr<MailParcel>> finished;
    int missCount = 0;
    int hitCount = 0;
    unsigned char firstToxicNowFlag = 0;
    unsigned char toxicSeen = 0;
    int nextId = 8;
};

// The level clock "ga4aCK_0": fills up over the level's duration.
class MailClock {
public:
    explicit MailClock(Ombrel::Screen* owner) : screen(owner) {}

    void addGraphics();
    void start(float duration);
    float value() const { return timer.value(); }
    void update();

private:
    Ombrel::Screen* screen;
    RateTimer timer;
    Ombrel::Animation picture{"ga4aCK_0"};
};
