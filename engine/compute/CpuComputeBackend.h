#pragma once
// The CPU backend: each kernel's C++ function over the textures' float arrays, on a thread pool.
//
// Dispatches and copies are queued, as a GPU driver would, and run as one batch when the CPU next
// touches a texture they use, when the shader is flushed or destroyed, when the queue is full, or
// when a dispatch covers a different number of rows than the batch.
// A batch is cut into tiles of whole rows, a few per thread. Each tile goes through all the commands
// in order, and may run its next command as soon as that command's inputs are ready: the tiles next
// to it must have finished the earlier commands whose rows it reads around its own (or will
// overwrite while they still read them), and every tile must have, where a kernel reads any row.
// So stencil passes such as the Jacobi iterations run as a wave with no barrier across all threads.
// Each thread works on its own tiles (which stay in its cache from one pass to the next) and takes
// over ready tiles of others when its own are waiting, so a slow or descheduled thread holds up only
// the tile it is on.
// Recording allocates nothing: the queue is allocated once, when the program is loaded.

#include "engine/compute/IComputeBackend.h"
#include "engine/compute/ThreadPool.h"

#include <memory>
#include <vector>

namespace jm {

class CpuComputeBackend : public IComputeBackend {
public:
    static constexpr int QueueCapacity = 512; // commands per batch

    // Runs on `pool` (the shared pool unless given); the pool must outlive the backend.
    explicit CpuComputeBackend(ThreadPool& pool = ThreadPool::Shared());
    ~CpuComputeBackend() override;

    const char* Name() const override { return "cpu"; }
    bool Load(const ComputeProgram& program) override;
    void Dispatch(const ComputeDispatch& dispatch) override;
    void Copy(const ComputeTexture& source, ComputeTexture& destination) override;
    void Flush() override;

    ThreadPool& Pool() { return pool_; }
    // Commands queued and not yet run.
    int Queued() const { return count_; }

private:
    static constexpr int TilesPerThread = 4;
    static constexpr int StealAfterScans = 8; // idle looks at its own tiles before taking one over

    struct Command {
        CpuKernel kernel = nullptr;
        ComputeKernelArgs args;
        int nearDependency = -1; // latest earlier command the neighbouring tiles must have finished
        int farDependency = -1;  // latest earlier command every tile must have finished
    };
    struct alignas(64) Tile {
        std::atomic<int> done{0}; // commands of the batch this tile has finished
        std::atomic<int> busy{0}; // 1 while a thread runs a command on it
    };

    // Starts a command; flushes first when the batch cannot take it.
    Command& Begin(int height);
    // Works out what `command` must wait for, given that it reads or writes `texture`.
    void Track(Command& command, const ComputeTexture& texture, TextureAccess access, int rows);
    // One team member's share of a batch: runs its ready tiles, taking over lagging tiles next to
    // its own when it has nothing to do, until every tile is through.
    void RunTiles(int member, int tiles);
    bool Steal(int member, int tiles);
    // Runs the next command of tile `tile` if it is ready and nobody else is on it.
    bool TryRunTile(int tile, int tiles);

    ThreadPool& pool_;

    // The queue.
    std::vector<Command> commands_;
    std::vector<float> floatStore_;    // each command's copy of the program's floats
    std::vector<Vector4> vectorStore_; // and of its vectors
    std::size_t floatCount_ = 0;
    std::size_t vectorCount_ = 0;
    int count_ = 0;
    int batchHeight_ = 0;
    std::vector<const ComputeTexture*> touched_; // textures that point at this queue
    bool flushing_ = false;

    // Running a batch.
    std::unique_ptr<Tile[]> tiles_;
    std::unique_ptr<std::atomic<int>[]> owner_; // team member that runs each tile (rarely changes)
    int ownedTiles_ = 0;                        // layout the owners were set for
    int ownerTeam_ = 0;
    alignas(64) std::atomic<int> finishedTiles_{0};
};

} // namespace jm
