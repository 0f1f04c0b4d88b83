/*
 * Keeps the trail as a ring: bin B lives in slot B % CBins, and FSlotBin records which bin a slot
 * holds now, so that a slot reused by a newer bin is not mistaken for the old one. Add moves the
 * ring on to a span's end and then sets flags in the bins it touches; At reads them back.
 */
#include "ui/uLiveTrail.h"

#include <algorithm>

void TLiveTrail::Reset(std::int32_t AWorkers)
{
    FWorkers = std::max(0, AWorkers);
    FNewest = 0;
    FSlotBin.assign(CBins, -1);
    FFlags.assign(static_cast<std::size_t>(FWorkers) * CBins, 0);
    FRecordedTo.assign(static_cast<std::size_t>(FWorkers), 0);
}

void TLiveTrail::AdvanceTo(std::int64_t ANow)
{
    const std::int64_t Bin = BinOf(ANow);
    if (Bin <= FNewest)
        return;
    // At most one pass over the slots, however far it moves.
    for (std::int64_t B = std::max(FNewest + 1, Bin - CBins + 1); B <= Bin; ++B) {
        // Going from newest bin 10 to bin 400, the loop starts at 251 and claims 150 slots,
        // clearing every worker's flags in each.
        const auto Slot = static_cast<std::size_t>(B % CBins);
        FSlotBin[Slot] = B;
        for (std::int32_t W = 0; W < FWorkers; ++W)
            FFlags[static_cast<std::size_t>(W) * CBins + Slot] = 0;
    }
    FNewest = Bin;
}

void TLiveTrail::Mark(std::int32_t AWorker, std::int64_t ABin, std::uint8_t AFlags)
{
    const auto Slot = static_cast<std::size_t>(ABin % CBins);
    if (FSlotBin[Slot] != ABin)
        return;
    // Flags add up, so one bin can show several short states.
    FFlags[static_cast<std::size_t>(AWorker) * CBins + Slot] |= AFlags;
}

void TLiveTrail::Add(const TJJSpan& ASpan)
{
    if (ASpan.Lane < 1 || ASpan.Lane > FWorkers)
        return;
    std::uint8_t Flags = 0;
    switch (ASpan.Kind) {
    case TJJSpanKind::skWork: Flags = ASpan.Failed ? tfWork | tfFailed : tfWork; break;
    case TJJSpanKind::skLockWait: Flags = tfLockWait; break;
    case TJJSpanKind::skLockHeld: Flags = tfHold; break;
    case TJJSpanKind::skUiWait: Flags = tfUiWait; break;
    case TJJSpanKind::skRoomWait: Flags = tfUiWait | tfRoomWait; break;
    case TJJSpanKind::skPause: Flags = tfPause; break;
    default: break;
    }
    const std::int32_t W = ASpan.Lane - 1;
    auto& To = FRecordedTo[static_cast<std::size_t>(W)];
    // Done before the return below, so that kinds without a flag count as recorded too; the
    // maximum keeps it from going back.
    To = std::max(To, ASpan.End);
    if (Flags == 0)
        return;
    // Must come before marking, since Mark drops bins that hold no slot.
    AdvanceTo(ASpan.End);
    const std::int64_t First = std::max(BinOf(ASpan.Begin), FNewest - CBins + 1);
    // Both ends count: 25 ms to 47 ms marks bins 2, 3 and 4. A span older than the trail ends
    // before First and marks nothing.
    for (std::int64_t B = First; B <= BinOf(ASpan.End); ++B)
        Mark(W, B, Flags);
}

std::uint8_t TLiveTrail::At(std::int32_t AWorker, std::int64_t ABin) const
{
    if (AWorker < 0 || AWorker >= FWorkers || ABin < 0)
        return 0;
    const auto Slot = static_cast<std::size_t>(ABin % CBins);
    return FSlotBin[Slot] == ABin ? FFlags[static_cast<std::size_t>(AWorker) * CBins + Slot] : 0;
}

std::int64_t TLiveTrail::RecordedTo(std::int32_t AWorker) const
{
    return AWorker >= 0 && AWorker < FWorkers ? FRecordedTo[static_cast<std::size_t>(AWorker)] : 0;
}
