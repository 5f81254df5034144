/*
 * Queues dispatches and copies as commands, then runs them as one batch on the thread pool. The
 * rows are cut into tiles, and each tile works through all commands in order, so a tile can be
 * several commands ahead of another. Track notes for each command which earlier one its
 * neighbouring tiles, or all tiles, must have finished; TryRunTile checks that before running.
 * Within a tile the order alone is enough. Flush empties the queue, and it is called when the
 * queue is full, when the row count changes, when a texture's contents are accessed and on
 * destruction.
 */
#include "engine/compute/CpuComputeBackend.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>

namespace jm {
namespace {

// A copy as a command: args.textures = {source, destination}, same size and format.
void CopyRows(const ComputeKernelArgs& a, int rowBegin, int rowEnd) {
    // Whole rows are copied, padding none: the step is the texture's width times its channels.
    // Copied rows depend only on the same rows of the source, so strips can run in parallel.
    const std::size_t rowFloats = static_cast<std::size_t>(a.textureWidth) * a.stride[0];
    std::memcpy(a.textures[1] + rowBegin * rowFloats, a.textures[0] + rowBegin * rowFloats,
                (rowEnd - rowBegin) * rowFloats * sizeof(float));
}

// How far a read reaches: 0 = its own tile, 1 = the tiles next to it, 2 = every tile.
int Reach(int rows) {
    return rows == 0 ? 0 : rows == 1 ? 1 : 2;
}

} // namespace

// Everything is sized for the largest batch up front, so queuing and flushing need not allocate. A
// texture is listed in touched_ once per batch and a command binds at most MaxTextures, so the
// reserved room suffices.
CpuComputeBackend::CpuComputeBackend(ThreadPool& pool) : pool_(pool) {
    commands_.resize(QueueCapacity);
    touched_.reserve(static_cast<std::size_t>(QueueCapacity) * ComputeKernelArgs::MaxTextures);
    const std::size_t maxTiles = static_cast<std::size_t>(pool_.Size()) * TilesPerThread;
    tiles_ = std::make_unique<Tile[]>(maxTiles);
    owner_ = std::make_unique<std::atomic<int>[]>(maxTiles);
}

// Textures may still point here through pending_; flushing runs their work and clears those
// pointers.
CpuComputeBackend::~CpuComputeBackend() {
    Flush();
}

// Checks every kernel before returning, so all missing ones are logged at once.
bool CpuComputeBackend::Load(const ComputeProgram& program) {
    bool ok = true;
    for (const ComputeKernelDesc& kernel : program.kernels) {
        if (!kernel.cpu) {
            Log::Error("compute: %s.%s has no CPU implementation", program.name.c_str(), kernel.name.c_str());
            ok = false;
        }
    }
    floatCount_ = program.floats.size();
    vectorCount_ = program.vectors.size();
    // Each queue slot has its own block of values: with 3 floats, command 5 uses floats 15 to 17.
    // At least one element per slot keeps the stores non-empty for programs without values.
    floatStore_.assign(QueueCapacity * std::max<std::size_t>(floatCount_, 1), 0.0f);
    vectorStore_.assign(QueueCapacity * std::max<std::size_t>(vectorCount_, 1), Vector4(0.0f));
    return ok;
}

CpuComputeBackend::Command& CpuComputeBackend::Begin(int height) {
    // All commands of a batch share one split into tiles, which holds only if they have the same
    // row count.
    if (count_ == QueueCapacity || (count_ > 0 && height != batchHeight_)) Flush();
    if (count_ == 0) batchHeight_ = height;
    Command& command = commands_[count_++];
    command = Command{};
    return command;
}

void CpuComputeBackend::Track(Command& command, const ComputeTexture& texture, TextureAccess access,
                              int rows) {
    // First use in this batch. Indices left from an earlier batch mean nothing now and would
    // create false dependencies, so they are reset.
    if (texture.pending_ != this) {
        texture.pending_ = this;
        texture.lastWriter_ = texture.lastNearReader_ = texture.lastFarReader_ = -1;
        touched_.push_back(&texture);
    }
    auto need = [&](int earlier, int reach) {
        // Reach 0 needs no entry because a tile runs its own commands in queue order. Otherwise
        // the latest index is enough: a tile past command 6 is also past command 4.
        if (earlier < 0 || reach == 0) return;
        int& dependency = reach == 1 ? command.nearDependency : command.farDependency;
        dependency = std::max(dependency, earlier);
    };
    if (access == TextureAccess::Read) {
        need(texture.lastWriter_, Reach(rows)); // read after write
    } else {
        // Two writes in a row need no entry, since each tile writes only its own rows and does so
        // in order.
        need(texture.lastNearReader_, 1); // write after read: the readers must be done with it
        need(texture.lastFarReader_, 2);
    }
}

void CpuComputeBackend::Dispatch(const ComputeDispatch& d) {
    const ComputeKernelDesc& kernel = *d.kernel;
    const std::size_t bindings = kernel.textures.size();
    for (std::size_t b = 0; b < bindings; ++b) // work queued elsewhere on these textures goes first
        if (d.textures[b]->pending_ && d.textures[b]->pending_ != this) d.textures[b]->pending_->Flush();

    for (int z = 0; z < d.groupsZ; ++z) {
        Command& command = Begin(d.height);
        // Taken after Begin, which may have flushed and restarted the queue at 0.
        const int index = count_ - 1;
        float* floats = floatStore_.data() + index * floatCount_;
        Vector4* vectors = vectorStore_.data() + index * vectorCount_;
        // A snapshot per command, so values set after this call do not alter work already queued.
        std::copy(d.floats, d.floats + floatCount_, floats);
        std::copy(d.vectors, d.vectors + vectorCount_, vectors);

        command.kernel = kernel.cpu;
        ComputeKernelArgs& args = command.args;
        for (std::size_t b = 0; b < bindings; ++b) {
            // Takes data_ directly: Data() would flush the queue on every dispatch.
            args.textures[b] = d.textures[b]->data_.get();
            args.stride[b] = d.textures[b]->Channels();
        }
        args.floats = floats;
        args.vectors = vectors;
        args.width = d.width;
        args.height = d.height;
        args.textureWidth = d.textureWidth;
        args.textureHeight = d.textureHeight;
        args.z = z;

        // Dependencies first, against what was queued before this command ...
        for (std::size_t b = 0; b < bindings; ++b)
            Track(command, *d.textures[b], kernel.textures[b].access, kernel.textures[b].rows);
        // ... then this command's own uses, for the commands after it.
        for (std::size_t b = 0; b < bindings; ++b) {
            // A read of the same row alone leaves no mark, because a later write in that tile runs
            // after it anyway.
            const ComputeTexture& texture = *d.textures[b];
            if (kernel.textures[b].access == TextureAccess::Write) {
                texture.lastWriter_ = index;
            } else if (const int reach = Reach(kernel.textures[b].rows); reach == 1) {
                texture.lastNearReader_ = index;
            } else if (reach == 2) {
                texture.lastFarReader_ = index;
            }
        }
    }
}

void CpuComputeBackend::Copy(const ComputeTexture& source, ComputeTexture& destination) {
    for (const ComputeTexture* t : {&source, static_cast<const ComputeTexture*>(&destination)})
        if (t->pending_ && t->pending_ != this) t->pending_->Flush();

    Command& command = Begin(source.Height());
    const int index = count_ - 1;
    command.kernel = &CopyRows;
    ComputeKernelArgs& args = command.args;
    args.textures[0] = source.data_.get();
    args.textures[1] = destination.data_.get();
    args.stride[0] = args.stride[1] = source.Channels();
    args.width = args.textureWidth = source.Width();
    args.height = args.textureHeight = source.Height();
    // Row-to-row copying gives both uses reach 0; the destination still waits for earlier commands
    // that read it beyond their own tile.
    Track(command, source, TextureAccess::Read, 0);
    Track(command, destination, TextureAccess::Write, 0);
    destination.lastWriter_ = index;
}

// Runs the tile's next command if it may run now, and returns false without waiting otherwise.
// Dependencies always name earlier commands, so the tile furthest behind is never blocked by them
// and the batch cannot stall.
bool CpuComputeBackend::TryRunTile(int tile, int tiles) {
    Tile& t = tiles_[tile];
    const int k = t.done.load(std::memory_order_acquire);
    // done is both the number of commands this tile has finished and the index of its next one.
    if (k == count_ || t.busy.load(std::memory_order_relaxed) != 0) return false;
    const Command& command = commands_[k];
    if (command.nearDependency >= 0) {
        const int need = command.nearDependency;
        // With nearDependency 3, a neighbour must show done of at least 4, meaning it has finished
        // commands 0 to 3.
        if (tile > 0 && tiles_[tile - 1].done.load(std::memory_order_acquire) <= need) return false;
        if (tile + 1 < tiles && tiles_[tile + 1].done.load(std::memory_order_acquire) <= need) return false;
    }
    if (command.farDependency >= 0) {
        for (int i = 0; i < tiles; ++i)
            if (tiles_[i].done.load(std::memory_order_acquire) <= command.farDependency) return false;
    }
    int idle = 0;
    // Ownership can move while a tile runs, so it is this claim, not owner_, that keeps two
    // threads off the same tile.
    if (!t.busy.compare_exchange_strong(idle, 1, std::memory_order_acquire)) return false;
    if (t.done.load(std::memory_order_relaxed) != k) { // someone ran it between our look and our claim
        t.busy.store(0, std::memory_order_relaxed);
        return false;
    }
    const long long height = batchHeight_;
    // Tile 3 of 8 over 100 rows gets rows 37 to 49. One tile's end is the next one's beginning, so
    // no row is skipped or run twice.
    command.kernel(command.args, static_cast<int>(height * tile / tiles),
                   static_cast<int>(height * (tile + 1) / tiles));
    // The release store publishes the rows just written to threads that read done with acquire. It
    // comes before busy is cleared, so the next claimant sees the new count.
    t.done.store(k + 1, std::memory_order_release);
    t.busy.store(0, std::memory_order_release);
    if (k + 1 == count_) finishedTiles_.fetch_add(1, std::memory_order_release);
    return true;
}

// Moves ownership of one tile to this member without running it. Taking a lagging neighbour frees
// the member's own tiles, which may be waiting for it, and keeps its rows adjacent.
bool CpuComputeBackend::Steal(int member, int tiles) {
    // The tile next to one of ours that lags furthest behind it; a member with no tiles left takes
    // the tile furthest behind anywhere.
    int best = -1, bestDone = count_;
    bool ownsAny = false;
    for (int i = 0; i < tiles; ++i) {
        if (owner_[i].load(std::memory_order_relaxed) != member) continue;
        ownsAny = true;
        const int ownDone = tiles_[i].done.load(std::memory_order_relaxed);
        for (int j : {i - 1, i + 1}) {
            if (j < 0 || j >= tiles || owner_[j].load(std::memory_order_relaxed) == member) continue;
            const int d = tiles_[j].done.load(std::memory_order_relaxed);
            if (d < ownDone && d < bestDone) {
                best = j;
                bestDone = d;
            }
        }
    }
    if (!ownsAny)
        for (int i = 0; i < tiles; ++i)
            if (const int d = tiles_[i].done.load(std::memory_order_relaxed); d < bestDone) {
                best = i;
                bestDone = d;
            }
    // Ownership was read without a lock, so the exchange succeeds only if the tile still belongs
    // to the member seen here; a lost race just returns false.
    if (best < 0) return false;
    int victim = owner_[best].load(std::memory_order_relaxed);
    return victim != member &&
           owner_[best].compare_exchange_strong(victim, member, std::memory_order_relaxed);
}

void CpuComputeBackend::RunTiles(int member, int tiles) {
    SpinWait wait;
    int next = 0; // own tiles round robin, so they move on together
    int idleScans = 0;
    // A member stays until every tile is finished, even with none of its own, so it can still take
    // over work.
    while (finishedTiles_.load(std::memory_order_acquire) < tiles) {
        bool ran = false;
        for (int n = 0, tile = next; n < tiles; ++n, tile = tile + 1 < tiles ? tile + 1 : 0) {
            if (owner_[tile].load(std::memory_order_relaxed) == member && TryRunTile(tile, tiles)) {
                ran = true;
                next = tile + 1 < tiles ? tile + 1 : 0;
                break;
            }
        }
        // Stealing is tried only after several scans in a row found nothing, so a short wait does
        // not reshuffle tiles. After a success the next scan starts without pausing.
        if (ran || (++idleScans >= StealAfterScans && Steal(member, tiles))) {
            idleScans = 0;
            continue;
        }
        wait.Pause();
    }
}

void CpuComputeBackend::Flush() {
    // Nothing queued, or a call made while a batch is already running, returns at once.
    if (count_ == 0 || flushing_) return;
    flushing_ = true;
    const int maxTiles = pool_.Size() * TilesPerThread;
    for (int i = 0; i < maxTiles; ++i)
        tiles_[i].done.store(0, std::memory_order_relaxed);
    finishedTiles_.store(0, std::memory_order_relaxed);
    const int team = pool_.TeamSize();
    // No more tiles than rows, so each has at least one. That is why a read one row away never
    // reaches past the adjacent tile.
    const int tiles = std::min(team * TilesPerThread, batchHeight_);
    if (tiles != ownedTiles_ || team != ownerTeam_) {
        // A new layout: every member starts on an even share. Otherwise the shares carry over from
        // the last batch, fitted to how fast the members were then.
        for (int i = 0; i < tiles; ++i)
            owner_[i].store(static_cast<int>(static_cast<long long>(i) * team / tiles),
                            std::memory_order_relaxed);
        ownedTiles_ = tiles;
        ownerTeam_ = team;
    }
    pool_.RunTeam([&](int member, int) { RunTiles(member, tiles); });
    // Clearing pending_ lets later accesses skip the flush and makes Track start afresh for the
    // next batch.
    for (const ComputeTexture* texture : touched_)
        texture->pending_ = nullptr;
    touched_.clear();
    count_ = 0;
    flushing_ = false;
}

} // namespace jm
