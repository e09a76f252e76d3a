/*
 * Stands in for the Vulkan sink: each call of the CommandSink interface appends one Command to
 * cmds, and nothing is executed. The sink remembers the kernel bound last and the block pushed
 * last and stamps both on every record, so a dispatch can be judged alone without replaying what
 * came before it. Buffers are recorded by name, looked up by their address inside the GpuContext
 * given to the constructor. Tests then read cmds directly or through the query helpers, which
 * filter it in recording order.
 */
#pragma once
// A command sink that keeps every command as a plain record, so tests can
// assert on the recording without a GPU.
#include <map>
#include <string>
#include <vector>

#include "gpu/buffer_table.h"
#include "gpu/command_sink.h"
#include "gpu/gpu_context.h"

namespace kr::test {

// The three overloads and variants of binding share one kind, as do direct and indirect
// dispatches; the other fields of the record tell them apart.
enum class Cmd {
    begin,
    bind,
    push,
    dispatch,
    barrier,
    fill,
    copy,
    update,
    reset_queries,
    timestamp,
    image_barrier,
    copy_to_image,
    stage_uploads
};

// One flat record for all kinds: a field the kind does not use keeps its default. An indirect
// dispatch also uses src and offset, for its argument buffer, so an empty src on a dispatch means
// its group count was given directly.
struct Command {
    Cmd kind{};
    std::string kernel;   // bind and dispatch: the kernel bound
    PC pc{};              // push, and dispatch: the block pushed last
    GroupCount groups{};  // dispatch
    BarrierKind barrier{};
    std::string src, dst;           // buffer names of fills, copies, updates
    uint64_t offset = 0, size = 0;  // fill and update: range; copy: total bytes
    uint32_t value = 0;             // fill value
    std::vector<VkBufferCopy> regions;
    std::vector<uint8_t> bytes;  // update
    StampPool pool{};
    uint32_t first = 0, count = 0;  // query reset; timestamp index in first
    VkPipelineStageFlagBits stage{};
    ImageTransition transition{};
    VkBufferImageCopy image_region{};
};

class RecordingSink final : public CommandSink {
public:
    // Maps the address of each buffer member to a name, first the bound ones from kBoundBuffers,
    // then those listed here. The context has to stay at the same address while the sink records,
    // or the lookups miss.
    explicit RecordingSink(const GpuContext& g) {
        for (const BoundBuffer& b : kBoundBuffers) names_[&(g.*b.member)] = std::string(b.name);
        const std::pair<const GpuBuffer*, const char*> unbound[] = {{&g.staging, "staging"},
                                                                    {&g.stagingFrame, "stagingFrame"},
                                                                    {&g.readback, "readback"},
                                                                    {&g.overlayStage, "overlayStage"},
                                                                    {&g.strip, "strip"},
                                                                    {&g.farRead, "farRead"},
                                                                    {&g.cellsRead, "cellsRead"},
                                                                    {&g.bodyRead, "bodyRead"},
                                                                    {&g.fprojRead, "fprojRead"},
                                                                    {&g.luaRead, "luaRead"},
                                                                    {&g.entRead, "entRead"},
                                                                    {&g.rigidHost, "rigidHost"},
                                                                    {&g.rigidShapes, "rigidShapes"},
                                                                    {&g.ctrlR, "ctrlR"},
                                                                    {&g.clipBuf[0], "clipBuf0"},
                                                                    {&g.clipBuf[1], "clipBuf1"},
                                                                    {&g.clipBuf[2], "clipBuf2"}};
        // An assignment, so a buffer that is in both lists takes the name from this one.
        for (const auto& [b, name] : unbound) names_[b] = name;
    }

    std::vector<Command> cmds;

    void begin() override { add(Cmd::begin); }
    void bind(KernelId id) override {
        // The name is set before add(), which copies it into the record; the other way round the
        // bind would carry the kernel before it.
        bound_ = std::string(kKernelNames[std::size_t(id)]);
        add(Cmd::bind);
    }
    void bind_gpu_lua() override {
        bound_ = "gpu_lua";
        add(Cmd::bind);
    }
    void bind(const Kernel& k) override {
        bound_ = k.name;
        add(Cmd::bind);
    }
    void push(const PC& pc) override {
        // Stored by value, so later changes to the caller's block do not reach the records already
        // made.
        pc_ = pc;
        add(Cmd::push);
    }
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override { add(Cmd::dispatch).groups = {x, y, z}; }
    // Recorded as a dispatch of no known size, with the argument buffer and offset.
    void dispatch_indirect(const GpuBuffer& args, uint64_t offset) override {
        Command& c = add(Cmd::dispatch);
        // The groups are left at their defaults here; a test that wants them must look at the
        // argument buffer and offset instead.
        c.src = name(args);
        c.offset = offset;
    }
    void barrier(BarrierKind kind) override { add(Cmd::barrier).barrier = kind; }
    void fill(const GpuBuffer& dst, uint64_t offset, uint64_t size, uint32_t value) override {
        Command& c = add(Cmd::fill);
        c.dst = name(dst);
        c.offset = offset;
        c.size = size;
        c.value = value;
    }
    void copy(const GpuBuffer& src, const GpuBuffer& dst, std::span<const VkBufferCopy> regions) override {
        Command& c = add(Cmd::copy);
        c.src = name(src);
        c.dst = name(dst);
        // The regions are copied because the span belongs to the caller and may end with the call.
        c.regions.assign(regions.begin(), regions.end());
        // The size of a copy is the sum over its regions: two regions of 64 and 128 bytes give
        // 192.
        for (const VkBufferCopy& r : regions) c.size += r.size;
    }
    void update(const GpuBuffer& dst, uint64_t offset, std::span<const uint8_t> bytes) override {
        Command& c = add(Cmd::update);
        c.dst = name(dst);
        c.offset = offset;
        c.size = bytes.size();
        c.bytes.assign(bytes.begin(), bytes.end());
    }
    void reset_queries(StampPool pool, uint32_t first, uint32_t count) override {
        Command& c = add(Cmd::reset_queries);
        c.pool = pool;
        c.first = first;
        c.count = count;
    }
    void timestamp(VkPipelineStageFlagBits stage, StampPool pool, uint32_t index) override {
        Command& c = add(Cmd::timestamp);
        c.stage = stage;
        c.pool = pool;
        c.first = index;
    }
    // The image handle is dropped, so tests can check the transition but not which image it was
    // for.
    void image_barrier(VkImage, const ImageTransition& t) override { add(Cmd::image_barrier).transition = t; }
    void copy_to_image(const GpuBuffer& src, VkImage, const VkBufferImageCopy& region) override {
        Command& c = add(Cmd::copy_to_image);
        c.src = name(src);
        c.image_region = region;
    }
    void stage_frame_uploads(std::span<const PendingUpload> pending) override {
        // Only the total byte count is kept. The span is read-only, so emptying the queue is left
        // to the recording under test.
        Command& c = add(Cmd::stage_uploads);
        for (const PendingUpload& p : pending) c.size += p.bytes.size();
    }

    // The dispatches of one kernel, in order.
    std::vector<Command> dispatches(std::string_view kernel) const {
        std::vector<Command> out;
        for (const Command& c : cmds)
            if (c.kind == Cmd::dispatch && c.kernel == kernel) out.push_back(c);
        return out;
    }
    // The kernels dispatched, each run of dispatches of one bind named once.
    std::vector<std::string> kernel_order() const {
        std::vector<std::string> out;
        // Set by a bind and cleared by the first dispatch after it. Bind a, dispatch twice, bind
        // b, dispatch gives a, b; a kernel bound again is named again, and a bind without a
        // dispatch is not named.
        bool fresh = false;
        for (const Command& c : cmds) {
            if (c.kind == Cmd::bind) fresh = true;
            if (c.kind == Cmd::dispatch && fresh) {
                out.push_back(c.kernel);
                fresh = false;
            }
        }
        return out;
    }
    std::vector<Command> of(Cmd kind) const {
        std::vector<Command> out;
        for (const Command& c : cmds)
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    // Index of the first command matching, or -1.
    template <typename Pred>
    long find(Pred pred) const {
        for (std::size_t i = 0; i < cmds.size(); ++i)
            if (pred(cmds[i])) return long(i);
        return -1;
    }

private:
    // The one place where records are made. The reference is good only until the next add(), since
    // the vector may move its elements when it grows.
    Command& add(Cmd kind) {
        Command& c = cmds.emplace_back();
        c.kind = kind;
        c.kernel = bound_;
        c.pc = pc_;
        return c;
    }
    std::string name(const GpuBuffer& b) const {
        // A buffer that is not in the map is recorded as "?" rather than failing, so the test
        // shows the miss when it compares names.
        const auto it = names_.find(&b);
        return it == names_.end() ? "?" : it->second;
    }

    std::map<const GpuBuffer*, std::string> names_;
    std::string bound_;
    PC pc_{};
};

}  // namespace kr::test
