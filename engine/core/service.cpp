#include "engine/core/service.h"

#include "engine/core/debug.h"
#include "engine/core/reset.h"
#include "engine/core/stage.h"

#include <algorithm>
#include <vector>

namespace Ombrel {

Service* exclusiveClient = nullptr;
unsigned char dispatchActive = 0;

namespace {

// Lists of service pointers that are being walked (dispatch snapshots and the
// sender of a running notification). A service that is destroyed clears itself
// out of them, so a walk never calls a destroyed service.
std::vector<std::vector<Service*>*>& watchedLists()
{
    static std::vector<std::vector<Service*>*> lists;
    return lists;
}

class Watch {
public:
    explicit Watch(std::vector<Service*>& list) : list_(list) { watchedLists().push_back(&list_); }
    ~Watch() { std::erase(watchedLists(), &list_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    std::vector<Service*>& list_;
};

void forget(Service* service)
{
    for (std::vector<Service*>* list : watchedLists()) {
        std::replace(list->begin(), list->end(), service, static_cast<Service*>(nullptr));
    }
}

} // namespace

Service::Service(const char* name) : Kestrum::Object(name) {}

Service::~Service()
{
    forget(this);
    // Even once shutdown has begun a destroyed service leaves its list; under
    // noFree its node is only unlinked.
    if (listNode_ != nullptr) {
        listNode_->unlink();
        delete listNode_;
        listNode_ = nullptr;
    }
}

bool Service::isActive() { return listNode_ != nullptr; }

void Service::activate()
{
    if (listNode_ == nullptr) {
        listNode_ = managerList().addChildUnowned(nullptr, this);
    }
}

void Service::deactivate()
{
    if (isShuttingDown() || listNode_ == nullptr) {
        return;
    }
    delete listNode_;
    listNode_ = nullptr;
}

void Service::deactivateWithCursor() { deactivate(); }

void Service::notify(Service*) {}

void Service::onNotify(Service*) {}

void Service::notifyClient()
{
    if (client_ == nullptr) {
        debugPrint("Null client for service %s.", className());
        return;
    }
    std::vector<Service*> self{this};
    Watch watch(self);
    client_->notify(this);
    // The client may have destroyed this service; then there is nothing to re-read.
    if (self[0] != nullptr && client_ != nullptr) {
        client_->onNotify(this);
    }
}

void Service::grabInput() { exclusiveClient = this; }

void Service::releaseInput() { exclusiveClient = nullptr; }

void dispatchToServices(Kestrum::Node& list)
{
    dispatchActive = 1;
    if (list.firstChild == nullptr) {
        return;
    }
    std::vector<Service*> snapshot;
    for (Kestrum::Node* node = list.lastChild; node != nullptr; node = node->prev) {
        snapshot.push_back(static_cast<Service*>(node->payload));
    }
    Watch watch(snapshot);
    for (Service*& slot : snapshot) {
        Service* service = slot;
        if (service == nullptr) {
            continue;
        }
        if (exclusiveClient != nullptr) {
            if (service->client() == exclusiveClient) {
                service->notifyClient();
                return;
            }
            continue;
        }
        service->notifyClient();
        if (dispatchActive == 0) {
            return;
        }
    }
}

void stopDispatch() { dispatchActive = 0; }

void resetServices()
{
    exclusiveClient = nullptr;
    dispatchActive = 0;
}

void deactivateAll(Kestrum::Node& list)
{
    while (Kestrum::Node* node = list.firstChild) {
        auto* service = static_cast<Service*>(node->payload);
        if (service == nullptr || service->listNode_ != node) {
            delete node;
            continue;
        }
        service->Service::deactivate();
    }
}

Kestrum::Node& managerList()
{
    static Kestrum::Node list;
    return list;
}

Service::Manager::Manager(const char* name, int priority) : Kestrum::Object(name), priority_(priority)
{
    Kestrum::Node& list = Ombrel::managerList();
    node_ = list.addChildUnowned(nullptr, this);
    list.children.bubbleSort(
        [](const Kestrum::Node* a, const Kestrum::Node* b) {
            return static_cast<Manager*>(a->payload)->priority() -
                   static_cast<Manager*>(b->payload)->priority();
        },
        true);
    list.relink();
}

// A manager that goes before the program ends (a test's own) takes its entry with
// it; under noFree the node is only unlinked.
Service::Manager::~Manager()
{
    node_->unlink();
    delete node_;
}

void Service::Manager::start() {}
void Service::Manager::stop() {}
void Service::Manager::idleTick() {}

} // namespace Ombrel
