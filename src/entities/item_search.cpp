// The player's wallet: the gold the shops and the HUD read and the shops take.
#include <cstdlib>
#include <string>

#include "entities/entity_runtime.h"

namespace kr {

namespace {

// The player's first WalletComponent, disabled ones included; null without one.
ComponentRecord* player_wallet(EntityRuntime& world) {
    const std::vector<int> wallets = world.get_components(world.player, "WalletComponent", "", true);
    return wallets.empty() ? nullptr : world.find_component(wallets.front());
}

long long whole_part(const ComponentRecord& c, const char* field) {
    auto it = c.fields.find(field);
    return it == c.fields.end() ? 0 : static_cast<long long>(std::atof(it->second.c_str()));
}

}  // namespace

int EntityRuntime::player_money() {
    const ComponentRecord* wallet = player_wallet(*this);
    return wallet ? static_cast<int>(whole_part(*wallet, "money")) : 0;
}

void EntityRuntime::spend_player_money(int amount) {
    ComponentRecord* wallet = player_wallet(*this);
    if (!wallet) return;
    const long long money = whole_part(*wallet, "money") - amount;
    const long long spent = whole_part(*wallet, "money_spent") + amount;
    wallet->fields["money"] = std::to_string(money);
    wallet->fields["money_spent"] = std::to_string(spent);
}

}  // namespace kr
