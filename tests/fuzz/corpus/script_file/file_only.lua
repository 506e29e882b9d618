
--8<--
input.lua
