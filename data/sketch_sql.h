// The one SQL statement that computes a column's sketch (data/sketch.h)
// where the table lies, in the dialect of an engine. Its result is a table of
// text cells, ten to a row, ordered: the sketch's first line, its figures,
// then a row per non-empty bin; saved as CSV without a header of column
// names (psql's \copy (...) to 'f.csv' csv, DuckDB's COPY (...) TO 'f.csv'
// (HEADER false)), it is the sketch's text, padded with empty cells.
//
// Every value's bin and offset are taken in doubles as data/sketch.h writes
// them, so the bins are those Kernova finds; the offsets' powers are
// products; the sums are exact where the dialect has an exact decimal sum
// (PostgreSQL's numeric of each double's shortest decimal, BigQuery's
// BIGNUMERIC), compensated where it has one (DuckDB's fsum), else the
// engine's sum of doubles (Spark).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace sketch_sql {

// "postgresql", "duckdb", "spark", "bigquery".
bool known(const std::string& dialect);

struct Request {
    std::string dialect, table, column;
    // None: the statement finds the smallest and largest value and places
    // each at the centre of an end bin (sketch::support_around).
    std::optional<std::pair<double, double>> support;
    std::int64_t bins = 0;
};

// The statement, for a known dialect and a valid count of bins.
std::string statement(const Request& request);

}  // namespace sketch_sql
