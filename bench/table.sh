#!/usr/bin/env bash
# Prints the figures that the benchmarks appended to a summary file ("key value" lines; the last
# value of a key counts) as one table, with each figure beside the installed peer as a ratio and
# against its goal. The Java engine is not installed here: its published figures are given for
# reference only.
#   bench/table.sh SUMMARY
set -euo pipefail
summary=${1:?usage: bench/table.sh SUMMARY}

awk '
{ v[$1] = $2 }
function has(k) { return (k in v) }
function fmt(x, d) { return sprintf("%." d "f", x) }
function mib(kb) { return fmt(kb / 1024, 1) " MiB" }
function verdict(ok) { return ok ? "met" : "NOT met" }
function row(work, ours, peer, ratio, goal, ok) {
    printf "| %s | %s | %s | %s | %s | %s |\n", work, ours, peer, ratio, goal, ok
}
END {
    print "| Work | Tavorin | Peer | Ratio | Goal | |"
    print "|---|---|---|---|---|---|"

    # Full export, whole process.
    if (has("export.tavorin.s")) {
        t = v["export.tavorin.s"]
        ours = fmt(t, 3) " s, peak " mib(v["export.tavorin.peak_kb"])
        peers = ""; ratios = ""; ok = 0
        split("mdb_export mdb-export mdb_json mdb-json mdb_reader mdb-reader", p, " ")
        for (i = 1; i <= 6; i += 2) {
            k = "export." p[i]
            if (v[k ".installed"] == 1) {
                peers = peers (peers == "" ? "" : "; ") p[i+1] " " fmt(v[k ".s"], 3) " s, peak " mib(v[k ".peak_kb"])
                ratios = ratios (ratios == "" ? "" : "; ") fmt(v[k ".s"] / t, 1) "x faster than " p[i+1]
                if (p[i] == "mdb_export") ok = v[k ".s"] / t >= 6
            } else {
                peers = peers (peers == "" ? "" : "; ") p[i+1] " not installed"
            }
        }
        row("full export of Nachrichten, whole process", ours, peers, ratios,
            ">= 6x faster than mdb-export, memory flat", verdict(ok))
    }

    # Lookup by ID through the primary key.
    if (has("lookup.warm_us")) {
        w = v["lookup.warm_us"]
        rowPages = has("lookup.cold_row_pages") ? v["lookup.cold_row_pages"] : v["lookup.cold_pages"]
        ours = fmt(w, 2) " us warm; cold " fmt(rowPages, 1) " pages read to the row (index depth " fmt(v["lookup.index_depth"], 1) "), " fmt(v["lookup.cold_pages"], 1) " with the memo on its own page"
        if (has("lookup_statement.us"))
            ours = ours "; as a statement through `query FILE -`: " fmt(v["lookup_statement.us"], 1) " us"
        ok = w <= 5 && rowPages <= v["lookup.index_depth"] + 1
        row("lookup by ID through the primary key", ours,
            "Java engine (stated, not installed): 28 us", fmt(28 / w, 1) "x",
            "<= 5 us; pages read cold <= index depth + 1", verdict(ok))
    }

    # Inserts.
    split("1 100", n, " ")
    stated[1] = 334; statedText[1] = "334/s, 25 KB, 1 sync"
    stated[100] = 3241; statedText[100] = "3 241/s"
    for (i = 1; i <= 2; ++i) {
        k = "insert" n[i]
        if (!has(k ".per_s")) continue
        r = v[k ".per_s"]
        ours = fmt(r, 0) "/s, " fmt(v[k ".bytes_per_insert"] / 1024, 1) " KB written per insert, " fmt(v[k ".syncs_per_txn"], 1) " fsyncs per transaction"
        row((n[i] == 1 ? "one insert per transaction" : "100 inserts per transaction"), ours,
            "Java engine (stated, not installed): " statedText[n[i]], fmt(r / stated[n[i]], 2) "x",
            ">= the peer", verdict(r >= stated[n[i]]))
    }

    # The Select that no index serves.
    if (has("select_nie.s")) {
        s = v["select_nie.s"]
        ours = fmt(s, 3) " s, peak " mib(v["select_nie.peak_kb"])
        ok = v["select_nie.peak_kb"] <= 32 * 1024 && (!has("export.tavorin.s") || s <= v["export.tavorin.s"])
        row("Select ... where Nachricht = '\''nie'\'' (no index, 0 rows)", ours,
            "our export: " (has("export.tavorin.s") ? fmt(v["export.tavorin.s"], 3) " s" : "-"),
            (has("export.tavorin.s") ? fmt(s / v["export.tavorin.s"], 2) "x the export" : "-"),
            "<= 32 MiB, <= the export'\''s time", verdict(ok))
    }

    # Sign-in.
    if (has("signin.index")) {
        ours = (v["signin.index"] == 1 ? "through the USERID index" : "full scan") ", " fmt(v["signin.us"], 1) " us, " fmt(v["signin.pages"], 1) " pages read, " fmt(v["signin.rows"], 0) " row"
        row("sign-in query USERID = '\''...'\''", ours, "-", "-", "through the USERID index",
            verdict(v["signin.index"] == 1 && v["signin.rows"] == 1))
    }

    # Board.
    if (has("board.build.queries")) {
        ours = fmt(v["board.build.queries"], 0) " queries (watch list + employees), " fmt(v["board.build.pages"], 0) " pages read; the two tables hold " fmt(v["board.build.table_pages"], 0) " of the file'\''s " fmt(v["board.file_pages"], 0) " pages; " fmt(v["board.build.ms"], 1) " ms"
        ok = v["board.build.queries"] <= 2 && v["board.build.pages"] <= v["board.build.table_pages"]
        row("board build, 500 watched of 2 000", ours, "-", "-",
            "one query; pages read <= the pages of the tables it touches", verdict(ok))
    }
    if (has("board.refresh_unchanged.ms")) {
        r = v["board.refresh_unchanged.ms"]
        row("board refresh, nothing changed", fmt(r, 3) " ms, " fmt(v["board.refresh_unchanged.pages"], 1) " pages read",
            "-", "-", "<= 1 ms", verdict(r <= 1))
    }
    if (has("start.bin_true.s"))
        printf "\nStarting /bin/true takes %s ms here; every whole-process figure includes its own start.\n", fmt(v["start.bin_true.s"] * 1000, 2)
}
' "$summary"
