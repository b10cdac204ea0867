#include "Orvo_Tunedeck_Extension/parameters/ParameterChangeOrder.h"

thread_local const ParameterChangeOrder* ParameterChangeOrder::replaying_ = nullptr;

void ParameterChangeOrder::written(AUParameterAddress address) {
    if (replaying_ == this) return;
    std::lock_guard lock(mutex_);
    applied_[address] = number();
}

bool ParameterChangeOrder::admit(AUParameterAddress address, std::uint64_t number) {
    std::lock_guard lock(mutex_);
    // An equal number passes: a value replaced while it was being applied comes again under the number it took.
    std::uint64_t& applied = applied_[address];
    if (number < applied) return false;
    applied = number;
    return true;
}
