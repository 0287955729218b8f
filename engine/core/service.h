#pragma once
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"

namespace Ombrel {

// An object a facility serves each frame. It sits in its manager's list while
// active and reports its events to a client.
class Service : public Kestrum::Object {
public:
    class Manager;

    explicit Service(const char* name = nullptr);
    ~Service() override;

    const char* className() const override { return "Service"; }

    // The list of active services of this class's manager.
    virtual Kestrum::Node& managerList() = 0;
    virtual bool isActive();
    // Appends the service to its manager's list; nothing when already active.
    virtual void activate();
    // Takes the service out of its list, unless shutdown has begun.
    virtual void deactivate();
    virtual void notify(Service* sender);
    virtual void onNotify(Service* sender);

    // The same as deactivate: input dispatch works on a snapshot, so no dispatch
    // cursor needs stepping.
    void deactivateWithCursor();

    Service* client() const { return client_; }
    void setClient(Service* client) { client_ = client; }
    // Notifies the client through both slots, this service being the sender.
    void notifyClient();

    // Makes this object the only client that input dispatch notifies.
    void grabInput();
    static void releaseInput();

private:
    friend void deactivateAll(Kestrum::Node& list);

    Kestrum::Node* listNode_ = nullptr;
    Service* client_ = nullptr;
};

// A facility of the engine: a named singleton with a priority. Managers start in
// ascending priority and tick and stop in descending priority.
class Service::Manager : public Kestrum::Object {
public:
    Manager(const char* name, int priority);
    ~Manager() override;

    const char* className() const override { return "Manager"; }

    virtual void start();
    virtual void tick() = 0;
    virtual void stop();
    virtual void idleTick();

    int priority() const { return priority_; }

private:
    int priority_;
    Kestrum::Node* node_ = nullptr;     // the entry in managerList
};

// The managers in ascending priority, equal priorities in construction order.
Kestrum::Node& managerList();

// While set, input dispatch notifies only a service whose client it is.
extern Service* exclusiveClient;
// Cleared by stopDispatch to end the running dispatch after the current service.
extern unsigned char dispatchActive;

// Delivers the current input event to the services of a manager's list, newest first.
void dispatchToServices(Kestrum::Node& list);
void stopDispatch();
// Takes every service out of a manager's list (for resetEngine).
void deactivateAll(Kestrum::Node& list);

} // namespace Ombrel
