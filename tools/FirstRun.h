#pragma once

namespace quillory::tool {

// The first start of an installed program, run by its desktop entry before the program: makes
// the user's data folder (UserDataFolder()) with an empty VESK.DBF, as create does, unless a
// table is already there, and records that folder as the Database setting. Settings that already
// name a table folder are never touched, and then nothing is made. Prints what it did; raises
// AppError when it cannot finish.
void FirstRunCommand();

}  // namespace quillory::tool
