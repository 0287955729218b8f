/*
 * Finds, loads, shares and frees archives of resources. Ras::open queues a new archive on its
 * device; Manager::tick starts one load per device at a time, a thread reads it into a RasLoad,
 * and handBack moves the result into the archive on the caller's thread. getResource searches the
 * archives in memory and then falls back to loose files. The archives share the lists allRas,
 * searchList and evictionList, and the destructor takes an archive out of them. Manager::start
 * creates the root, tick has to run repeatedly for background loads to progress, and stop ends
 * loading before it deletes archives.
 */
#include "engine/resources/ras.h"

#include "engine/core/debug.h"
#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/resources/ras_load.h"
#include "engine/resources/resource.h"

#include <platform/services.h>

#include <climits>
#include <cstring>

namespace Ombrel {

Ras* currentRas = nullptr;
Ras* rootRas = nullptr;
constexpr std::int64_t defaultMemoryBudget = 20000000;
std::int64_t memoryBudget = defaultMemoryBudget;

// The loader devices: only the data device is given archives; the two others
// have no folder and stay idle.
Ras::Device dataDevice("data");
Ras::Device secondRasDevice("");
Ras::Device thirdRasDevice("");

Kestrum::Node& allRas()
{
    static Kestrum::Node list;
    return list;
}

Kestrum::Node& searchList()
{
    static Kestrum::Node list;
    return list;
}

Kestrum::Node& evictionList()
{
    static Kestrum::Node list;
    return list;
}

// Built no later than the first Device constructor finishes, so the list is destroyed after the
// devices and ~Device can still walk it.
Kestrum::Node& rasDevices()
{
    static Kestrum::Node list;
    return list;
}

Ras::Manager& rasManager()
{
    static Ras::Manager manager;
    return manager;
}

void registerRasManager() { rasManager(); }

namespace {

// An archive file read through the engine's files.
class FileSource : public RasLoad::Source {
public:
    explicit FileSource(std::unique_ptr<File> file) : file_(std::move(file)) {}

    std::size_t read(void* into, std::size_t n) override
    {
        // The file takes int sizes, so a larger request is refused as 0 bytes; a negative count
        // from the file also becomes 0.
        if (n > INT_MAX) {
            return 0;
        }
        const int count = file_->read(into, static_cast<int>(n));
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    }
    bool skip(std::size_t n) override { return n <= INT_MAX && file_->seek(0, static_cast<int>(n)) == 0; }

private:
    std::unique_ptr<File> file_;
};

bool isFolder(const char* path) { return plat::files().status(translatePath(path)).directory; }

Kestrum::String joined(const Kestrum::String& folder, const char* name, const char* extension = nullptr)
{
    Kestrum::String path;
    if (extension != nullptr) {
        path.format("%s\\%s.%s", folder.chars(), name, extension);
    } else {
        path.format("%s\\%s", folder.chars(), name);
    }
    return path;
}

Ras* payloadRas(const Kestrum::Node* node) { return static_cast<Ras*>(node->payload); }

void deleteNode(Kestrum::Node*& node)
{
    delete node;
    node = nullptr;
}

} // namespace

Ras::Ras(const char* name, const char* dir, Device* dev) : Kestrum::Object(name), device(dev), directory(dir)
{
    // A dot in the name, as in tree.sp5, marks an archive that is a single resource file instead
    // of a .wad.
    isLoner = std::strchr(this->name(), '.') != nullptr;
    allNode = allRas().addChildUnowned(nullptr, this);
}

Ras::~Ras()
{
    // The loader thread may still be working for this archive; dropJob waits for it before any
    // member goes away.
    if (device != nullptr && device->current.load(std::memory_order_acquire) == this) {
        device->dropJob();
    }
    for (Kestrum::Node* type = resources.firstChild; type != nullptr; type = type->next) {
        for (Kestrum::Node* node = type->firstChild; node != nullptr; node = node->next) {
            auto* resource = static_cast<Resource*>(node->payload);
            if (resource->refCount() > 1) {
                debugPrint("Ras %s released before resource %s", name(), resource->name());
            }
            // Resources held elsewhere can outlive the archive, so their owner is cleared before
            // the nodes go.
            resource->owner = nullptr;
        }
    }
    resources.clear();
    leaveQueue();
    leaveEviction();
    leaveSearch();
    deleteNode(allNode);
    if (currentRas == this) {
        currentRas = nullptr;
    }
    if (rootRas == this) {
        rootRas = nullptr;
    }
}

// Each call adds one to openCount, to be matched by a release. An archive waiting for eviction is
// taken back with its resources still in memory. A null directory never matches in find, so such a
// call creates a new archive every time.
Ras* Ras::open(const char* name, const char* directory, Device* device)
{
    Ras* ras = find(name, directory);
    if (ras != nullptr) {
        ras->leaveEviction();
    } else {
        ras = new Ras(name, directory, device);
        ras->advance();
    }
    ++ras->openCount;
    return ras;
}

Ras* Ras::find(const char* name, const char* directory)
{
    if (directory == nullptr) {
        return nullptr;
    }
    for (Kestrum::Node* node = allRas().firstChild; node != nullptr; node = node->next) {
        Ras* ras = payloadRas(node);
        if (Kestrum::compareNoCase(ras->name(), name) == 0 && ras->directory.compareNoCase(directory) == 0) {
            return ras;
        }
    }
    return nullptr;
}

Ras* Ras::makeCurrent()
{
    Ras* previous = currentRas;
    leaveSearch();
    searchNode = searchList().addChildUnowned(nullptr, this);
    currentRas = this;
    return previous;
}

// Picks the load up at whatever stage it is in: a running one is polled every 50 ms, a finished
// one is handed back without waiting for tick, and one still queued is read on this thread by
// loadNow. A loader error is rethrown here through handBack.
void Ras::waitLoaded()
{
    while (isBusy()) {
        sleepMs(50);
    }
    // A load that has finished but not been handed back yet is taken here.
    if (device != nullptr && device->current.load(std::memory_order_acquire) == this) {
        device->handBack();
    }
    loadNow();
}

void Ras::release()
{
    if (isShuttingDown()) {
        return;
    }
    if (--openCount != 0) {
        return;
    }
    leaveSearch();
    if (currentRas == this) {
        currentRas = nullptr;
    }
    // A load in progress is handed back first; the archive then waits, unheld,
    // on the eviction list.
    if (device != nullptr && device->current.load(std::memory_order_acquire) == this) {
        return;
    }
    delete this;
}

// Looks through a two-level tree, type first and name below it. No reference is added, so a caller
// that keeps the result must retain it, as getResource does.
Resource* Ras::findResource(const char* name, const char* type)
{
    Kestrum::Node* typeNode = resources.find(type);
    if (typeNode == nullptr) {
        return nullptr;
    }
    Kestrum::Node* node = typeNode->find(name);
    return node != nullptr ? static_cast<Resource*>(node->payload) : nullptr;
}

void Ras::addResource(Resource* resource)
{
    // This temporary reference, dropped at the end, keeps the resource alive while it belongs to
    // no archive.
    resource->retain();
    if (resource->owner != nullptr) {
        Ras* old = resource->owner;
        for (Kestrum::Node* type = old->resources.firstChild; type != nullptr; type = type->next) {
            for (Kestrum::Node* node = type->firstChild; node != nullptr; node = node->next) {
                if (node->payload == resource) {
                    // The loop must end at once, since node->next cannot be read after the delete.
                    delete node;
                    break;
                }
            }
        }
    }
    Kestrum::Node* typeNode = resources.find(resource->type());
    if (typeNode == nullptr) {
        typeNode = resources.addNamedChild(nullptr, resource->type());
    }
    typeNode->addChild(nullptr, resource);
    resource->owner = this;
    resource->Kestrum::Object::release();
}

// Gives data\maps for device data and directory maps, with discRoot in front when onDisc is set.
// Nothing is put between discRoot and the device name, so any separator has to be part of
// discRoot.
Kestrum::String Ras::directoryPath() const
{
    Kestrum::String folder;
    if (onDisc) {
        folder.copyFrom(discRoot);
    }
    folder.append(device != nullptr ? device->name() : "");
    if (directory.length() > 0) {
        folder.append("\\");
        folder.append(directory.chars());
    }
    return folder;
}

std::int64_t Ras::memoryUsed()
{
    std::int64_t total = 0;
    for (Kestrum::Node* type = resources.firstChild; type != nullptr; type = type->next) {
        for (Kestrum::Node* node = type->firstChild; node != nullptr; node = node->next) {
            total += static_cast<Resource*>(node->payload)->dataLength();
        }
    }
    return total;
}

// A load that is done but not yet handed back does not count as busy. The acquire on done pairs
// with the release in Device::run.
bool Ras::isBusy() const
{
    return device != nullptr && device->current.load(std::memory_order_acquire) == this
           && !device->done.load(std::memory_order_acquire);
}

// On failure load.source stays empty, which is how handBack knows there is nothing to attach.
bool Ras::prepare(RasLoad& load)
{
    path = directoryPath();
    load.kind = isLoner ? RasLoad::resourceFile : RasLoad::wadFile;
    load.fileName = name();
    load.origin = isLoner ? joined(path, name()) : joined(path, name(), "wad");
    auto file = std::make_unique<File>(load.origin.chars());
    if (!file->openRead()) {
        return false;
    }
    load.length = file->length();
    load.source = std::make_unique<FileSource>(std::move(file));
    return true;
}

void Ras::loadNow()
{
    // Taken off the queue first, so that tick does not read the archive a second time.
    leaveQueue();
    if (loaded) {
        return;
    }
    if (evictionNode != nullptr) {
        leaveEviction();
        loaded = true;
        return;
    }
    if (name()[0] == 0) {
        return;
    }
    RasLoad load;
    if (!prepare(load)) {
        return;
    }
    // The guard clears the flag on an exception as well as on return.
    struct Loading {
        explicit Loading(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
        std::atomic<bool>& flag;
    } loadingNow(loading);
    // Room is made before reading. This archive is not on the eviction list here, so it cannot be
    // deleted by its own load.
    enforceMemoryBudget(load.length);
    try {
        load.read();
    } catch (...) {
        load.writeDebugLines();
        throw;
    }
    attach(load);
}

// Called by loadNow and handBack and not by Device::run, so the resources enter the tree on the
// thread that takes the result.
void Ras::attach(RasLoad& load)
{
    load.writeDebugLines();
    for (Resource* resource : load.resources) {
        addResource(resource);
    }
    load.resources.clear();
    loaded = true;
}

// For archive level1 in folder data, tree of type sp5 is tried as data\level1\tree.sp5 and then as
// data\tree.sp5. The resource goes into a new loner archive with an open count of 1, not into this
// one. Null means no file or an unknown type.
Resource* Ras::findLoose(const char* resourceName, const char* type)
{
    const Kestrum::String folder = directoryPath();
    Kestrum::String inArchiveFolder;
    inArchiveFolder.format("%s\\%s\\%s.%s", folder.chars(), name(), resourceName, type);
    const Kestrum::String beside = joined(folder, resourceName, type);
    File file(inArchiveFolder.chars());
    const Kestrum::String* found = &inArchiveFolder;
    if (!file.openRead()) {
        file.setName(beside.chars());
        found = &beside;
        if (!file.openRead()) {
            return nullptr;
        }
    }
    const int size = file.length();
    enforceMemoryBudget(size);
    Resource* resource = createResource(type, resourceName);
    if (resource == nullptr) {
        debugPrint("Ras: %s has no known type; not loaded", found->chars());
        return nullptr;
    }
    // Frees the half-built resource if reading or parsing throws.
    struct Pending {
        ~Pending()
        {
            if (resource != nullptr) {
                delete resource;
            }
        }
        Resource* resource;
    } pending{resource};
    plat::debug().setLastError(0);  // a short read of a file that shrank reports no system error
    if (file.read(resource->allocate(size), size) < size) {
        fatalAfterSystemCall("Ras: cannot read %s.%s", resourceName, type);
    }
    resource->origin.copyFrom(*found);
    resource->parse();
    pending.resource = nullptr;

    Kestrum::String lonerName;
    lonerName.format("%s.%s", resourceName, type);
    Ras* loner = new Ras(lonerName.chars(), nullptr, &dataDevice);
    loner->openCount = 1;
    // Marked as loaded so that waitLoaded in getResource does not read the file again.
    loner->loaded = true;
    loner->addResource(resource);
    debugPrint("Loner Ras created for %s.%s", resourceName, type);
    return resource;
}

// Decides where the archive comes from. Starting with onDisc clear, it tries an archive file under
// the device folder, one under discRoot, a folder under the device folder, then one under
// discRoot, and otherwise settles for memory only. Only an archive file is queued; a folder stays
// unloaded and serves findLoose.
void Ras::advance()
{
    if (isBusy() || name()[0] == 0) {
        return;
    }
    leaveQueue();
    const auto queueIfItExists = [this] {
        path = directoryPath();
        if (!archiveExists(path.chars(), name())) {
            return false;
        }
        queueNode = device->queue.addChildUnowned(nullptr, this);
        debugPrint("Ras::advance %s\\%s is loading...", path.chars(), name());
        return true;
    };
    if (queueIfItExists()) {
        return;
    }
    if (!onDisc && discRoot.length() > 0) {
        // directoryPath reads onDisc, so the flag is set for the attempt and put back when it
        // fails.
        onDisc = true;
        if (queueIfItExists()) {
            return;
        }
        onDisc = false;
    }
    // A failed disc attempt leaves its own folder in path, so path is built again.
    path = directoryPath();
    if (isFolder(joined(path, name()).chars())) {
        debugPrint("Ras::advance %s\\%s is a resource locator.", path.chars(), name());
        return;
    }
    if (discRoot.length() > 0) {
        onDisc = true;
        const Kestrum::String discPath = directoryPath();
        if (isFolder(joined(discPath, name()).chars())) {
            path = discPath;
            debugPrint("Ras::advance %s\\%s is a resource locator.", path.chars(), name());
            return;
        }
        onDisc = false;
    }
    debugPrint("Ras::advance %s\\%s is memory only.", path.chars(), name());
}

void Ras::leaveQueue() { deleteNode(queueNode); }

void Ras::leaveEviction() { deleteNode(evictionNode); }

void Ras::leaveSearch() { deleteNode(searchNode); }

// Looks in the current archive, the search list from its end, the root, a loner named name.type,
// and last in loose files near the listed archives. A hit adds a reference for the caller to
// release; null means nothing was found.
Resource* getResource(const char* name, const char* type)
{
    const auto hit = [](Resource* resource) {
        resource->retain();
        return resource;
    };
    if (currentRas != nullptr) {
        if (Resource* resource = currentRas->findResource(name, type)) {
            return hit(resource);
        }
    }
    for (Kestrum::Node* node = searchList().lastChild; node != nullptr; node = node->prev) {
        Ras* ras = payloadRas(node);
        if (Resource* resource = ras->findResource(name, type)) {
            currentRas = ras;
            return hit(resource);
        }
    }
    if (rootRas != nullptr) {
        if (Resource* resource = rootRas->findResource(name, type)) {
            return hit(resource);
        }
    }
    Kestrum::String lonerName;
    lonerName.format("%s.%s", name, type);
    for (Kestrum::Node* node = allRas().firstChild; node != nullptr; node = node->next) {
        Ras* loner = payloadRas(node);
        if (Kestrum::compareNoCase(loner->name(), lonerName.chars()) != 0) {
            continue;
        }
        // The loner may still be queued or loading, so its load is completed before the lookup.
        loner->waitLoaded();
        if (Resource* resource = loner->findResource(name, type)) {
            ++loner->openCount;
            return hit(resource);
        }
        break;
    }
    for (Kestrum::Node* node = searchList().lastChild; node != nullptr; node = node->prev) {
        if (Resource* resource = payloadRas(node)->findLoose(name, type)) {
            return hit(resource);
        }
    }
    return nullptr;
}

bool archiveExists(const char* folder, const char* name)
{
    Kestrum::String path;
    if (std::strchr(name, '.') != nullptr) {
        path.format("%s\\%s", folder, name);
        if (fileExists(path.chars())) {
            return true;
        }
    }
    path.format("%s\\%s.%s", folder, name, "wad");
    return fileExists(path.chars());
}

// Adds the incoming bytes to those of all archives, then deletes from the front of the eviction
// list until the total fits. With a budget of 20000000, 18000000 held and 5000000 incoming,
// deleting an archive of 4000000 leaves 19000000 and ends the loop. Archives not on that list are
// left alone, so the total can stay above the budget.
void enforceMemoryBudget(std::int64_t incoming)
{
    std::int64_t total = incoming;
    for (Kestrum::Node* node = allRas().firstChild; node != nullptr; node = node->next) {
        total += payloadRas(node)->memoryUsed();
    }
    while (total > memoryBudget && evictionList().firstChild != nullptr) {
        Ras* oldest = payloadRas(evictionList().firstChild);
        total -= oldest->memoryUsed();
        delete oldest;
    }
}

Ras::Device::Device(const char* name) : Thread(name) { rasDevices().addChildUnowned(nullptr, this); }

Ras::Device::~Device()
{
    // run uses job_, so the thread has to end before the members are destroyed.
    stopAndJoin();
    for (Kestrum::Node* node = rasDevices().firstChild; node != nullptr; node = node->next) {
        if (node->payload == this) {
            delete node;
            break;
        }
    }
}

void Ras::Device::run()
{
    try {
        job_->read();
    } catch (...) {
        job_->error = std::current_exception();
    }
    // The release makes what was written to the job visible to a thread that reads done with
    // acquire.
    done.store(true, std::memory_order_release);
}

// Needs an idle device, which tick checks. The job, done and current are all set before start,
// because the new thread uses job_ and isBusy reads the other two.
void Ras::Device::startJob(Ras* ras)
{
    ras->leaveQueue();
    auto load = std::make_unique<RasLoad>();
    ras->prepare(*load);
    ras->loading = true;
    job_ = std::move(load);
    done.store(false, std::memory_order_relaxed);
    current.store(ras, std::memory_order_release);
    start();
}

void Ras::Device::handBack()
{
    Ras* ras = current.load(std::memory_order_acquire);
    if (ras == nullptr || !done.load(std::memory_order_acquire)) {
        return;
    }
    // The device is freed before the error check, so a rethrown exception does not block later
    // loads.
    std::unique_ptr<RasLoad> load = std::move(job_);
    current.store(nullptr, std::memory_order_release);
    done.store(false, std::memory_order_relaxed);
    ras->loading = false;
    if (load->error) {
        load->writeDebugLines();
        std::rethrow_exception(load->error);
    }
    if (load->source) {
        // An unheld archive joins the eviction list further down, after room is made, so its own
        // load does not push it out.
        enforceMemoryBudget(load->length);
        ras->attach(*load);
    }
    if (ras->openCount <= 0 && ras->evictionNode == nullptr) {
        ras->evictionNode = evictionList().addChildUnowned(nullptr, ras);
    }
}

// Waits for the thread to finish, polling every 200 ms, and throws away the result and any error.
void Ras::Device::dropJob()
{
    Ras* ras = current.load(std::memory_order_acquire);
    if (ras == nullptr) {
        return;
    }
    while (!done.load(std::memory_order_acquire)) {
        sleepMs(200);
    }
    job_.reset();
    ras->loading = false;
    current.store(nullptr, std::memory_order_release);
    done.store(false, std::memory_order_relaxed);
}

void Ras::Device::waitIdle()
{
    dropJob();
    while (queue.firstChild != nullptr) {
        payloadRas(queue.firstChild)->leaveQueue();
    }
}

Ras::Manager::~Manager() = default;

namespace {

void resetArchives()
{
    rasManager().stop();
    memoryBudget = defaultMemoryBudget;
}

StateReset archiveReset(resetArchives);

} // namespace

// The root has no name, so advance queues nothing for it. It is made current directly, not by
// makeCurrent, and thus stays out of the search list; getResource consults rootRas separately.
void Ras::Manager::start()
{
    rootRas = Ras::open("", nullptr, &dataDevice);
    currentRas = rootRas;
}

void Ras::Manager::tick()
{
    for (Kestrum::Node* node = rasDevices().firstChild; node != nullptr; node = node->next) {
        auto* loader = static_cast<Device*>(node->payload);
        if (loader->current.load(std::memory_order_acquire) != nullptr && loader->done.load(std::memory_order_acquire)) {
            loader->handBack();
        }
        // Comes after the hand-back, so a device that has just finished can start its next load in
        // the same tick.
        if (loader->current.load(std::memory_order_acquire) == nullptr && loader->queue.lastChild != nullptr) {
            loader->startJob(payloadRas(loader->queue.lastChild));
        }
    }
}

void Ras::Manager::stop()
{
    for (Kestrum::Node* node = rasDevices().firstChild; node != nullptr; node = node->next) {
        static_cast<Device*>(node->payload)->waitIdle();
    }
    // After an abort node destruction does nothing, so an archive's destructor
    // could not take it out of the list: the archives are left to the process end.
    while (!Kestrum::noFree && allRas().firstChild != nullptr) {
        delete payloadRas(allRas().firstChild);
    }
    // Needed when noFree skips the loop above and no destructor resets the pointers.
    currentRas = nullptr;
    rootRas = nullptr;
}

} // namespace Ombrel
