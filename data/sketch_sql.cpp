/*
 * Builds the text of one SQL statement as a chain of named subqueries, each reading those before
 * it: the support, the bins' width, each value's place, its offset and powers, then sums per bin
 * and the column's figures. Three kinds of row are drawn from these, the first line, the figures
 * and the bins, and joined by UNION ALL under one ordering. The engines differ in type names, in
 * how a double becomes text and in how doubles are summed; a table of dialects holds these and the
 * rest of the statement is shared. Nothing is run here.
 */
#include "data/sketch_sql.h"

#include <array>
#include <tuple>
#include <vector>

#include "data/number_text.h"

namespace sketch_sql {

namespace {

// What differs between the engines.
struct Dialect {
    const char* name;
    const char* real;    // the type of a double
    const char* string;  // the type of text
    // Its doubles' text reads back to them as a cast writes it (PostgreSQL
    // since 12, DuckDB, Spark's Java text); else with 17 digits (BigQuery).
    bool cast_reads_back;
    // Takes the SQL of a double and gives the SQL of its sum over a group, again a double.
    std::string (*sum)(const std::string& real_expression);
};

std::string cast(const std::string& e, const char* type) {
    return "CAST(" + e + " AS " + type + ")";
}

// Exact: numeric sums of the doubles' shortest decimals (a double cast to
// numeric directly keeps only 15 digits).
std::string pg_sum(const std::string& e) {
    // From the inside out: double to text, text to numeric, the exact sum, then one rounding back
    // to a double.
    return cast("sum(" + cast(cast(e, "text"), "numeric") + ")", "float8");
}
std::string duck_sum(const std::string& e) { return "fsum(" + e + ")"; }
std::string spark_sum(const std::string& e) { return "sum(" + e + ")"; }
std::string bq_sum(const std::string& e) {
    return cast("SUM(" + cast(e, "BIGNUMERIC") + ")", "FLOAT64");
}

constexpr std::array<Dialect, 4> dialects{{
    {"postgresql", "float8", "text", true, pg_sum},
    {"duckdb", "DOUBLE", "VARCHAR", true, duck_sum},
    {"spark", "DOUBLE", "STRING", true, spark_sum},
    {"bigquery", "FLOAT64", "STRING", false, bq_sum},
}};

// An unknown name gets the first entry, PostgreSQL, without an error, so known() has to be asked
// beforehand.
const Dialect& dialect_of(const std::string& name) {
    for (const Dialect& d : dialects)
        if (name == d.name) return d;
    return dialects[0];
}

// A string literal: its quotes doubled.
std::string literal(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// A row of the result: its order, its key within the order, and ten cells
// (the missing ones NULL).
std::string row(const Dialect& d, const std::string& order, const std::string& key,
                const std::vector<std::string>& cells, const std::string& from) {
    // UNION ALL needs the same columns from every branch, so short rows are filled to ten, the
    // NULLs cast to text like the other cells. Cells past the tenth would be dropped.
    std::string text = "  SELECT " + order + " AS o, " + key + " AS k";
    for (std::size_t i = 0; i < 10; ++i)
        text += ", " + (i < cells.size() ? cells[i] : cast("NULL", d.string)) + " AS c" +
                std::to_string(i);
    return text + " FROM " + from;
}

}  // namespace

bool known(const std::string& dialect) {
    for (const Dialect& d : dialects)
        if (dialect == d.name) return true;
    return false;
}

std::string statement(const Request& r) {
    const Dialect& d = dialect_of(r.dialect);
    const auto real = [&](const std::string& e) { return cast(e, d.real); };
    const std::string n = std::to_string(r.bins), last = std::to_string(r.bins - 1);
    const std::string v = real(r.column);
    // Both ends belong to the support. A NULL meets neither comparison, so missing values drop out
    // of the bins.
    const std::string inside = v + " >= k_bins.a AND " + v + " <= k_bins.b";
    std::string q = "WITH ";
    if (r.support) {
        q += "k_support AS (SELECT " + real(number_text::shortest(r.support->first)) + " AS a, " +
             real(number_text::shortest(r.support->second)) + " AS b),\n";
    } else {
        // Each extreme at the centre of an end bin: w = (hi - lo) / (N - 1).
        q += "k_range AS (SELECT " + real("min(" + r.column + ")") + " AS lo, " +
             real("max(" + r.column + ")") + " AS hi FROM " + r.table + "),\n";
        // For lo = 0, hi = 1023 and N = 1024 the half width is 0.5, so the support is -0.5 to
        // 1023.5 and w is 1.
        const std::string half = "(hi - lo) / " + real(last) + " / " + real("2");
        q += "k_support AS (SELECT lo - " + half + " AS a, hi + " + half + " AS b FROM k_range),\n";
    }
    q += "k_bins AS (SELECT a, b, (b - a) / " + real(n) + " AS w FROM k_support),\n";
    // Each value's place: t widths above A, its bin and its offset.
    q += "k_place AS (SELECT (" + v + " - k_bins.a) / k_bins.w AS t FROM " + r.table +
         ", k_bins WHERE " + inside + "),\n";
    // A value equal to b has t = N, whose floor is one bin too many; LEAST puts it in bin N - 1,
    // at offset 1/2.
    const std::string bin = "LEAST(" + real(last) + ", FLOOR(t))";
    q += "k_offset AS (SELECT " + bin + " AS bin, t - (" + bin + " + " + real("0.5") +
         ") AS e FROM k_place),\n";
    // The powers take a subquery per step because a SELECT cannot portably use an alias it defines
    // itself.
    q += "k_square AS (SELECT bin, e, e * e AS e2 FROM k_offset),\n";
    q += "k_powers AS (SELECT bin, e, e2, e2 * e AS e3, e2 * e2 AS e4 FROM k_square),\n";
    // Grouping makes rows for bins that hold a value, so empty ones are absent from the result.
    q += "k_sums AS (SELECT CAST(bin AS BIGINT) AS b_index, COUNT(*) AS weight, " + d.sum("e") +
         " AS s1, " + d.sum("e2") + " AS s2, " + d.sum("e3") + " AS s3, " + d.sum("e4") +
         " AS s4, " + d.sum("e4 * e") + " AS s5, " + d.sum("e4 * e2") + " AS s6, " +
         d.sum("e4 * e3") + " AS s7, " + d.sum("e4 * e4") + " AS s8 FROM k_powers GROUP BY bin),\n";
    // This reads the table again, unfiltered, since k_place has already lost the missing and
    // outside values counted here.
    q += "k_figures AS (SELECT COUNT(CASE WHEN " + inside + " THEN 1 END) AS count_in, " +
         "COUNT(*) - COUNT(" + r.column + ") AS missing, COUNT(CASE WHEN " + v + " < k_bins.a OR " +
         v + " > k_bins.b THEN 1 END) AS outside, MIN(CASE WHEN " + inside + " THEN " + v +
         " END) AS smallest, MAX(CASE WHEN " + inside + " THEN " + v + " END) AS largest FROM " +
         r.table + ", k_bins)\n";
    const auto text = [&](const std::string& e) {
        return d.cast_reads_back ? cast(e, d.string) : "FORMAT('%.17g', " + e + ")";
    };
    const auto whole = [&](const std::string& e) { return cast(e, d.string); };
    std::vector<std::string> rows;
    rows.push_back(row(
        d, "0", "0",
        {literal("kernova sketch"), "CONCAT('support=', " + text("a") + ", ':', " + text("b") + ")",
         literal("bins=" + n), literal("column=" + r.column), literal("unit=")},
        "k_bins"));
    // The figures: a word, and its column of k_figures, a count or a value.
    const std::tuple<const char*, const char*, bool> figures[] = {{"count", "count_in", true},
                                                                  {"missing", "missing", true},
                                                                  {"outside", "outside", true},
                                                                  {"smallest", "smallest", false},
                                                                  {"largest", "largest", false}};
    int key = 0;
    // With no value inside the support, smallest and largest would be NULL; the WHERE leaves their
    // rows out, while the three counts are still written.
    for (const auto& [word, name, count] : figures)
        rows.push_back(row(d, "1", std::to_string(key++),
                           {literal(word), count ? whole(name) : text(name)},
                           std::string("k_figures") + (count ? "" : " WHERE count_in > 0")));
    std::vector<std::string> cells{whole("b_index"), whole("weight")};
    for (int k = 1; k <= 8; ++k)
        cells.push_back(text("s" + std::to_string(k)));
    // Ordered by the whole number, not its text, so bin 2 comes before bin 10.
    rows.push_back(row(d, "2", "b_index", cells, "k_sums"));
    q += "SELECT c0, c1, c2, c3, c4, c5, c6, c7, c8, c9 FROM (\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
        q += rows[i] + (i + 1 < rows.size() ? "\n  UNION ALL\n" : "\n");
    // UNION ALL promises no order, so o puts the first line, figures and bins in turn and k orders
    // the rows within each; the outer SELECT leaves both out.
    q += ") k_rows ORDER BY o, k";
    return q;
}

}  // namespace sketch_sql
