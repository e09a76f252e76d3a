#pragma once
// Herd relations: the herds of data/genome_relations.csv with their ids and
// how each herd regards every other, one table for the process.
//
// Callers run load_genome_relations(wak) before their first lookup (the
// start-up does it once); the lookups answer -1, "" and 0 while it is empty.
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

class Wak;

class GenomeRelations {
public:
    // Reads data/genome_relations.csv once a file is found; while it is
    // missing every call tries again.
    void load(const Wak& wak);
    // Fills the table from the file's text: line 1 names the herds after a
    // first cell that is skipped, each further line is the row of the next
    // herd id, its first cell skipped and each other cell read with atoi.
    // A table that holds a file already stays as it is.
    void read_csv(std::string_view text);

    // The id of the exact name, -1 when no herd has it.
    int id_from_name(const std::string& name) const;
    // The first name in name order with that id, "" when none has it.
    std::string name_from_id(int id) const;
    // How herd a regards herd b; 0 for ids outside the table.
    int relation(int a, int b) const;
    std::size_t herd_count() const;

private:
    mutable std::shared_mutex mutex_;
    std::map<std::string, int> herds_;
    std::vector<std::vector<int>> rows_;
    bool read_ = false;
};

// The process's table, created on first use.
GenomeRelations& genome_relations();

void load_genome_relations(const Wak& wak);
int herd_id_from_name(const std::string& name);
std::string herd_name_from_id(int id);
int herd_relation(int a, int b);

}  // namespace kr
