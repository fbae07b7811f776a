#!/usr/bin/env node
// Reads a Jet file with mdb-reader and prints it in the form of `tavorin-db export`, so that the
// oracle tests compare like with like. Usage: node dump.mjs FILE [TABLE...]
//
// Output, JSON lines:
//   {"tables": [...]}                                   user tables, as getTableNames() lists them
//   {"table": NAME, "columns": [{"name", "type"}...]}   then one line per row of that table
//   {...row...}                                         keys = column names in column order
// With TABLE arguments only those tables are printed (system tables may be named too).
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

function shortestSingle(value) {
    if (!Number.isFinite(value)) {
        return value;
    }
    // The shortest decimal that reads back as the same 32-bit float.
    for (let digits = 1; digits < 9; ++digits) {
        const candidate = Number(value.toPrecision(digits));
        if (Math.fround(candidate) === value) {
            return candidate;
        }
    }
    return value;
}

function pad(number, width) {
    return String(number).padStart(width, "0");
}

// mdb-reader builds the Date as Date.UTC-based milliseconds from the stored day count (it never
// applies a time zone), so the UTC fields are the stored local date-time.
function dateText(date) {
    const millis = date.getTime();
    if (Number.isNaN(millis)) {
        return "invalid date";
    }
    // mdb-reader has rounded to milliseconds: at exactly half a second the stored value may have
    // been on either side, so that case is printed with its milliseconds for the comparison.
    const half = ((millis % 1000) + 1000) % 1000 === 500;
    const rounded = new Date(half ? millis - 500 : Math.round(millis / 1000) * 1000);
    return (
        `${pad(rounded.getUTCFullYear(), 4)}-${pad(rounded.getUTCMonth() + 1, 2)}-` +
        `${pad(rounded.getUTCDate(), 2)} ${pad(rounded.getUTCHours(), 2)}:` +
        `${pad(rounded.getUTCMinutes(), 2)}:${pad(rounded.getUTCSeconds(), 2)}` +
        (half ? ".500" : "")
    );
}

// Currency and Numeric arrive as decimal strings with every digit of the scale ("1.0000").
function decimalText(text) {
    let result = text;
    if (result.includes(".")) {
        result = result.replace(/0+$/, "").replace(/\.$/, "");
    }
    return result === "-0" ? "0" : result;
}

function exportValue(value, type) {
    if (value === null || value === undefined) {
        return null;
    }
    switch (type) {
        case "float":
            return shortestSingle(value);
        case "datetime":
            return dateText(value);
        case "currency":
        case "numeric":
            return decimalText(value);
        case "binary":
        case "ole":
            return Buffer.from(value).toString("base64");
        case "repid":
            return `{${value.toUpperCase()}}`;
        case "bigint":
            return value.toString();
        default:
            return value;
    }
}

function printLine(object) {
    // JSON has no NaN or infinities; print them as strings so that a comparison can still see them.
    process.stdout.write(
        JSON.stringify(object, (key, value) =>
            typeof value === "number" && !Number.isFinite(value) ? String(value) : value,
        ) + "\n",
    );
}

const [file, ...wanted] = process.argv.slice(2);
if (!file) {
    process.stderr.write("usage: node dump.mjs FILE [TABLE...]\n");
    process.exit(2);
}
try {
    const reader = new MDBReader(readFileSync(file));
    const tables = reader.getTableNames();
    printLine({ tables });
    for (const name of wanted.length > 0 ? wanted : tables) {
        const table = reader.getTable(name);
        const columns = table.getColumns().map((column) => ({ name: column.name, type: column.type }));
        printLine({ table: name, columns });
        for (const row of table.getData()) {
            const out = {};
            for (const column of columns) {
                out[column.name] = exportValue(row[column.name], column.type);
            }
            printLine(out);
        }
    }
} catch (error) {
    process.stderr.write(`dump.mjs: ${file}: ${error.message}\n`);
    process.exit(1);
}
