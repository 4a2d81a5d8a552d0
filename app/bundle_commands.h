// What a bundle's setup tells about itself without installing: setup --check reads every
// file it carries once and names the first damaged one; setup --info says what it installs.
#pragma once

// Both return the exit status: 0 done, 1 damaged (or unreadable), 2 not a bundle.
int CheckOwnBundle();
int DescribeOwnBundle();
