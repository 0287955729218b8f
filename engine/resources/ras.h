#pragma once
#include "engine/core/service.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"
#include "engine/kestrum/string.h"
#include "engine/resources/thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Ombrel {

class Resource;
struct RasLoad;

// A resource archive: a ".wad" file of records in the folder "data" of the
// installation or the game disc, loaded whole; or one loose resource file (a
// "loner", named with its extension); or a folder of loose files (a resource
// locator); or an archive that exists only in memory.
class Ras : public Kestrum::Object {
public:
    class Device;
    class Manager;

    Ras(const char* name = nullptr, const char* directory = nullptr, Device* device = nullptr);
    // Deleting an archive clears the owner of each of its resources and drops
    // its references; resources still held elsewhere live on.
    ~Ras() override;
    Ras(const Ras&) = delete;
    Ras& operator=(const Ras&) = delete;

    const char* className() const override { return "Ras"; }
    Kestrum::Object* clone() const override { return new Ras(); }

    // The archive of that name and directory, taken off the eviction list, or
    // a new one located on the device; either way one more open.
    static Ras* open(const char* name, const char* directory, Device* device);
    // Among the archives of that name, the one with that directory (any letter
    // case); none for a null directory.
    static Ras* find(const char* name, const char* directory);
    // Moves the archive to the end of the search list and makes it current;
    // returns the archive that was current.
    Ras* makeCurrent();
    // Waits while its device loads it, then loads it here unless loaded.
    void waitLoaded();
    // One open less; at 0 the archive leaves the search list and is deleted (once
    // its device has handed a running load back). Nothing once shutdown has begun.
    void release();

    Resource* findResource(const char* name, const char* type);
    // Takes the resource from its old owner's tree, then holds it under its type.
    void addResource(Resource* resource);
    // discRoot and the device folder when on the disc, else the device folder;
    // then "\" and the directory when there is one.
    Kestrum::String directoryPath() const;
    std::int64_t memoryUsed();
    // Whether its device is loading it right now.
    bool isBusy() const;
    void loadNow();
    // A loose file of the resource beside this archive, in a new loner archive.
    Resource* findLoose(const char* name, const char* type);
    // Locates the archive: queued on its device when its file exists here or
    // on the disc, else a resource locator or memory only.
    void advance();

    Device* device = nullptr;
    bool onDisc = false;
    int openCount = 0;
    std::atomic<bool> loaded{false};
    std::atomic<bool> loading{false};
    Kestrum::String directory;
    Kestrum::String path;
    Kestrum::Node* allNode = nullptr;
    Kestrum::Node* queueNode = nullptr;
    Kestrum::Node* evictionNode = nullptr;
    Kestrum::Node* searchNode = nullptr;
    bool isLoner = false;
    // One child per type name, under it one child per resource holding a reference.
    Kestrum::Node resources;

private:
    // Opens the archive's file for a load; false when it does not open.
    bool prepare(RasLoad& load);
    // Adds the resources a load read.
    void attach(RasLoad& load);
    void leaveQueue();
    void leaveEviction();
    void leaveSearch();
};

// Loads queued archives, one job at a time, each on a new thread. The loader
// thread only reads the file and parses its records into a list of its own;
// the main thread hands the list to the archive (the manager's tick, or a
// waiter), so the archives and their lists are touched by the main thread only.
class Ras::Device : public Thread {
public:
    // The name is the folder the device reads from.
    explicit Device(const char* name);
    ~Device() override;

    const char* className() const override { return "Device"; }
    void run() override;

    // Takes the archive off the queue and starts a thread loading it.
    void startJob(Ras* ras);
    // Gives a finished job's resources to its archive and makes the device idle;
    // a failure of the loader thread is raised here, on the calling thread.
    void handBack();
    // Waits in 200 ms steps for a running job, drops its result, then empties the queue.
    void waitIdle();
    // Waits for the running job, if any, and drops what it read.
    void dropJob();

    // Archives waiting for a load, not owned; the newest is taken first.
    Kestrum::Node queue;
    std::atomic<Ras*> current{nullptr};
    std::atomic<bool> done{false};

private:
    std::unique_ptr<RasLoad> job_;
};

// "Ras", 0: opens the root archive, hands queued loads to the devices and
// takes finished ones back, waits for the devices and deletes every archive at
// the end.
class Ras::Manager : public Service::Manager {
public:
    Manager() : Service::Manager("Ras", 0) {}
    ~Manager() override;
    const char* className() const override { return "Ras::Manager"; }
    void start() override;
    void tick() override;
    void stop() override;
};

// The manager singleton, built at its first use.
Ras::Manager& rasManager();
// Builds the manager in its place among the managers (registerEngineManagers).
void registerRasManager();

// The first hit of: the current archive; the search list from the newest,
// the holder becoming current; the root archive; a loner archive of that
// resource; a loose file beside an archive of the search list. Retained for
// the caller; null when none holds it.
Resource* getResource(const char* name, const char* type);
// Whether "folder\name" exists for a name with an extension, or "folder\name.wad".
bool archiveExists(const char* folder, const char* name);
// Deletes the oldest unheld loaded archives while the loaded bytes plus the
// incoming ones pass the budget. Archives held open are never deleted.
void enforceMemoryBudget(std::int64_t incoming);

// Every archive, in creation order.
Kestrum::Node& allRas();
// The archives made current, oldest first.
Kestrum::Node& searchList();
// Loaded archives that nobody holds open, oldest first.
Kestrum::Node& evictionList();
// Every device, in construction order; the manager serves them in this order.
Kestrum::Node& rasDevices();
extern Ras* currentRas;
extern Ras* rootRas;
extern std::int64_t memoryBudget;
extern Ras::Device dataDevice;

} // namespace Ombrel
