#pragma once

// Date-time counted in days from 1899-12-30, the fraction being the time of
// day: the form in which the registry, the databases and the catalogue of the
// maker's systems keep their dates.
using TDateTime = double;
