#pragma once
// The readers of the configuration's two kinds of table: [broker] and one [[line]] with its
// [[line.station]] tables. Each throws config::Fault at the first value it refuses.

#include <string>

#include <toml++/toml.h>

#include "bridge/bridge_config.h"

namespace kt7604::bridge::config {

// The [broker] table; its defaults when the file has none.
BrokerConfig ReadBroker(const toml::table* table);

// One [[line]] table at `path` ("line[2]") and its stations.
LineConfig ReadLine(const toml::table& table, const std::string& path);

}  // namespace kt7604::bridge::config
