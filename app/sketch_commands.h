// Sketches on the command line: --write-sketch, --sketch-sql, and a sketch
// opened where a samples FILE goes.
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "data/sketch.h"
#include "estimate/sample_set.h"

// --write-sketch OUT FILE: the exit status, 0 written, 1 FILE or OUT failed,
// each said on standard error.
int write_sketch(const CommandLine& line);

// --sketch-sql: the statement on standard output; status 0.
int print_sketch_sql(const SketchSqlRequest& request);

// Whether the file begins with a sketch's first line (a regular file,
// gzip-compressed or not; a pipe is read as samples).
bool names_sketch(const std::string& path);

// The sketch a file holds; samples_reader::FileError where it holds none.
sketch::Sketch read_sketch(const std::string& path);

// A sketch as the estimate reads it.
std::shared_ptr<const estimate::SampleSet> sketch_set(const sketch::Sketch& sketch);
