#pragma once
// The plugin's entry: Qt creates the stand-in for the key "mzostandin"
// (see stand_in_plugin.cpp).
#include <QGenericPlugin>

class StandInPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "stand_in.json")
public:
    QObject* create(const QString& key, const QString& parameters) override;
};
