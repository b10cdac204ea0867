/*
 * Builds the unit's parameter tree from the TunedeckParameterLayout tables and ties it to the
 * kernel adapter. The tree's observer, provider and display-text callbacks all go through the
 * adapter. After construction a read asks the adapter, and each write goes to changeOrder and then
 * to the adapter. buildTree has to run before the callbacks are installed, and the build values
 * are pushed into the adapter by hand.
 */
#include "Orvo_Tunedeck_Extension/parameters/OrvoTunedeck_Parameters.h"

#include <cstdio>
#include <string>

#include "Orvo_Tunedeck_Extension/parameters/ParameterLayout.h"

namespace {

using namespace TunedeckParameterLayout;

std::shared_ptr<AUParameter> makeParameter(std::string key, std::string name, AUParameterAddress address,
                                           AudioUnitParameterUnit unit, AUValue minValue, AUValue maxValue,
                                           AUValue buildValue) {
    // createParameter takes the range before the unit, unlike this helper's argument order.
    auto parameter = AUParameterTree::createParameter(std::move(key), std::move(name), address, minValue, maxValue,
                                                      unit, std::nullopt, kParameterFlags);
    // This runs before any observer is installed, so the value reaches neither the adapter nor
    // changeOrder here.
    parameter->setValue(buildValue);
    return parameter;
}

// Whole numbers for switches and 0-127 values, two decimals for fractions of full scale.
std::string displayText(const AUParameter& parameter, AUValue value) {
    // Example: a MIDI controller value of 64 shows as "64", and a fraction of 0.5 shows as "0.50".
    const bool whole = parameter.unit() == kAudioUnitParameterUnit_Boolean ||
                       parameter.unit() == kAudioUnitParameterUnit_MIDIController ||
                       parameter.unit() == kAudioUnitParameterUnit_CustomUnit;
    char text[32];
    std::snprintf(text, sizeof text, whole ? "%.0f" : "%.2f", static_cast<double>(value));
    return text;
}

}  // namespace

OrvoTunedeck_Parameters::OrvoTunedeck_Parameters(std::shared_ptr<OrvoTunedeckDSPKernelAdapter> adapter) {
    buildTree();
    // Pushes each build value into the adapter, since makeParameter's setValue happened before the
    // observer existed.
    for (const auto& parameter : parameterTree->allParameters()) adapter->setParameter(*parameter, parameter->value());

    parameterTree->setImplementorValueObserver(
        [adapter, order = changeOrder](const AUParameter& parameter, AUValue value) {
            order->written(parameter.address());
            adapter->setParameter(parameter, value);
        });
    parameterTree->setImplementorValueProvider(
        [adapter](const AUParameter& parameter) { return adapter->valueForParameter(parameter); });
    parameterTree->setImplementorStringFromValueCallback(
        [adapter](const AUParameter& parameter, const AUValue* value) {
            // A null value means the current one, read from the adapter.
            return displayText(parameter, value != nullptr ? *value : adapter->valueForParameter(parameter));
        });
}

void OrvoTunedeck_Parameters::buildTree() {
    std::vector<std::shared_ptr<AUParameterNode>> globals;
    for (const GlobalParameter& p : kGlobalParameters)
        globals.push_back(makeParameter(p.key, p.name, p.address, p.unit, p.minValue, p.maxValue, p.buildValue));
    // The global group is pushed first, so groups[0] is always the global group.
    groups.push_back(AUParameterTree::createGroup(kGlobalGroupIdentifier, kGlobalGroupName, std::move(globals)));

    for (const ChannelGroup& g : kChannelGroups) {
        std::vector<std::shared_ptr<AUParameterNode>> channels;
        for (int ch = 0; ch < kChannels; ++ch) {
            // Keys and addresses count channels from 0, names from 1. Example: ch 0 gives key
            // prefix + "0", "Channel 1" + suffix, and address base.
            channels.push_back(makeParameter(std::string(g.keyPrefix) + std::to_string(ch),
                                             "Channel " + std::to_string(ch + 1) + g.nameSuffix,
                                             g.base + static_cast<AUParameterAddress>(ch), g.unit, g.minValue,
                                             g.maxValue, g.buildValue));
        }
        groups.push_back(AUParameterTree::createGroup(g.identifier, g.name, std::move(channels)));
    }

    // The tree is made from a copy of the group list; groups keeps the same group objects.
    parameterTree = AUParameterTree::createTree({groups.begin(), groups.end()});
}
